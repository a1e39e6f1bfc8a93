#pragma once

#include "framework/core/KRStringW.h"

// What the replay recorder needs of the window that echoes the recorded
// lines: the replay-script window installs itself as the recorder's view
// while it is open (KRReplayMgr::setScriptView). Positions are character
// positions in the view's text.
class KRReplayScriptView {
public:
    virtual ~KRReplayScriptView() = default;

    // Appends one line (the line's end is the view's business).
    virtual void addNewLine(const KRStringW& line) = 0;
    virtual void clearLines() = 0;
    // The length of the view's text; -1 when it shows nothing.
    virtual long long getCurSize() const = 0;
    // Cuts the text after the position.
    virtual void removeAfterPos(long long pos) = 0;
    // Runs the script line typed in the view.
    virtual void executeCommandLine() = 0;
    // Tells the user what the recorder did (a playback's outcome); a view
    // without a place for it ignores it.
    virtual void showMessage(const KRStringW&) {}
};
