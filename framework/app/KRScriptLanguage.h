#pragma once

#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

// A script language the script manager can hand its lines to instead of
// reading them itself. The program installs none; the defaults run nothing.
class KRScriptLanguage {
public:
    virtual ~KRScriptLanguage() = default;

    // Runs one line; false when it did not run. Default: nothing, false.
    virtual bool executeScriptLine(const KRStringC& line);
    // Default: the line encoded as UTF-8 through the byte overload.
    virtual bool executeScriptLine(const KRStringW& line);
};
