#pragma once

#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"
#include "framework/math/KRColor4f.h"
#include "framework/math/KRColor4ub.h"

// The text helpers of the OBJ and MTL statements that carry names, file
// names and colours ("usemtl", "mtllib", "newmtl", "map_Kd", "Kd"...).

// False when the token does not occur in the line. Otherwise out is the text
// that starts one character after the end of the token's first occurrence
// (that separator is skipped whatever it is), without leading and trailing
// spaces; empty when nothing follows.
bool getStringAfterToken(KRStringC& out, const KRStringC& line, const KRStringC& token);
// The same, then one pair of surrounding double or single quotes removed.
bool getFilenameAfterToken(KRStringC& out, const KRStringC& line, const KRStringC& token);
// Leading and trailing spaces removed, then one pair of surrounding quotes.
void cleanMaterialName(KRStringC& name);
// The text after the token and one separator, split into arguments: exactly
// three or four that all read as numbers give red, green, blue and alpha (1
// when absent). False, out unchanged, otherwise.
bool getColorAfterToken(KRColor4f& out, const KRStringC& line, const KRStringC& token);
// The same, each channel times 255 clamped to [0, 255] and truncated (an
// out-of-range value never wraps round); out starts from opaque black.
bool getColorAfterToken(KRColor4ub& out, const KRStringC& line, const KRStringC& token);
// Keeps file when it names a regular file, else replaces it by folder joined
// with it when that names one (an empty folder is not tried); false, file unchanged, otherwise. Only the
// name is checked: nothing is opened or decoded.
bool handleRelativeFilename(KRStringC& file, const KRStringW& folder);
// A colour channel in [0, 1] as a byte: times 255, clamped to [0, 255], then
// truncated (rounded to nearest with round); NaN gives 0.
unsigned char objChannelToByte(float channel, bool round);
