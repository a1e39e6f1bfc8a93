#pragma once

#include "framework/core/KRInstalledHooks.h"

class KRStringC;
class KRTyped;

// What the framework's commands and the user-interface framework need of the
// replay recorder, which the desktop program above them owns: whether it is
// recording and where a recorded line goes. The program's library installs
// its recorder's hooks when it is loaded; without them (the engine, and
// programs without the recorder) nothing is recorded.
class KRReplayHooks : public KRInstalledHooks<KRReplayHooks> {
public:
    virtual ~KRReplayHooks() = default;

    virtual bool isRecording() const = 0;
    // Records one script line (the recorder decides whether it is kept).
    virtual void addLine(const KRStringC& line) = 0;
    // The line that shows where a recorded command came from (a widget, a
    // key event); empty for any other source.
    virtual KRStringC sourceLine(const KRStringC& commandId, KRTyped* source) const = 0;

    // The installed answer, false without hooks.
    static bool recording();
    // Hands the line to the installed hooks; nothing without them.
    static void record(const KRStringC& line);
    // The installed answer, empty without hooks.
    static KRStringC sourceLineOf(const KRStringC& commandId, KRTyped* source);
};
