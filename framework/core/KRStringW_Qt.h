#pragma once

// Conversions between the desktop build's wide string (UTF-16) and Qt's
// string: a copy of the code units, nothing decoded. Only desktop code, which
// links Qt, includes this header.

#include "framework/core/KRStringW.h"

#include <QString>

QString krToQString(const KRStringW& text);
KRStringW krFromQString(const QString& text);
