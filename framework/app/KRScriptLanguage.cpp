/*
 * The wide default dispatches virtually, so overriding the byte overload suffices.
 */
#include "framework/app/KRScriptLanguage.h"

bool KRScriptLanguage::executeScriptLine(const KRStringC&) { return false; }

bool KRScriptLanguage::executeScriptLine(const KRStringW& line) { return executeScriptLine(line.toUtf8()); }
