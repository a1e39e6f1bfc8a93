/*
 * Cuts the argument of an OBJ or MTL statement out of its line and turns it into text, a file name
 * or a colour. getStringAfterToken does the cutting for the others, and byte colours pass through
 * the float version and then objChannelToByte. No state is kept between calls.
 */
#include "framework3d/io/KRObjLineFunctions.h"

#include "framework/core/KRArray.h"
#include "framework/core/KRDiskServer.h"
#include "framework/core/KRStringServer.h"
#include "framework3d/io/KRInputFileServer.h"

#include <cmath>

bool getStringAfterToken(KRStringC& out, const KRStringC& line, const KRStringC& token) {
    const size_t at = line.find(token);
    if (at == KRStringC::npos) {
        return false;
    }
    // For "Kd 1 0 0" and the token "Kd" this is 3. When the line ends with the token, it lies past
    // the end, and the test below gives an empty text.
    const size_t from = at + token.size() + 1;
    out = from < line.size() ? line.substr(from) : KRStringC();
    KRStringServer::removeSurroundingSpaces(out);
    if (!out.empty() && out.find_first_not_of(' ') == KRStringC::npos) {
        out.clear();
    }
    return true;
}

bool getFilenameAfterToken(KRStringC& out, const KRStringC& line, const KRStringC& token) {
    if (!getStringAfterToken(out, line, token)) {
        return false;
    }
    KRStringServer::removeSurroundingQuotes(out, false, true, true);
    return true;
}

void cleanMaterialName(KRStringC& name) {
    KRStringServer::removeSurroundingSpaces(name);
    KRStringServer::removeSurroundingQuotes(name, false, true, true);
}

bool getColorAfterToken(KRColor4f& out, const KRStringC& line, const KRStringC& token) {
    KRStringC text;
    if (!getStringAfterToken(text, line, token)) {
        return false;
    }
    KRArray<KRStringC> args;
    KRStringServer::splitCmdLineArgs(args, text);
    if (args.size() != 3 && args.size() != 4) {
        return false;
    }
    // Read into a local array, so that a bad third argument has not already changed out. Alpha
    // stays 1 when only three arguments come.
    float channels[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (long long i = 0; i < args.size(); ++i) {
        if (!args[i].toFloat(channels[i])) {
            return false;
        }
    }
    out.set(channels[0], channels[1], channels[2], channels[3]);
    return true;
}

bool getColorAfterToken(KRColor4ub& out, const KRStringC& line, const KRStringC& token) {
    KRColor4f color(0.0f, 0.0f, 0.0f, 1.0f);
    if (!getColorAfterToken(color, line, token)) {
        return false;
    }
    out.set(objChannelToByte(color.r, false), objChannelToByte(color.g, false), objChannelToByte(color.b, false),
            objChannelToByte(color.a, false));
    return true;
}

bool handleRelativeFilename(KRStringC& file, const KRStringW& folder) {
    // The name as given comes first and wins over a file of that name in folder.
    if (KRInputFileServer::isRegularFile(file)) {
        return true;
    }
    if (folder.empty()) {
        return false;
    }
    const KRStringC joined = KRDiskServer::concatPathAndFileName(folder, KRStringW(file)).toUtf8();
    if (!KRInputFileServer::isRegularFile(joined)) {
        return false;
    }
    file = joined;
    return true;
}

unsigned char objChannelToByte(float channel, bool round) {
    // Written as a negation because comparisons with NaN are false: NaN, zero and negative values
    // all leave here.
    if (!(channel > 0.0f)) {
        return 0;
    }
    const float scaled = channel * 255.0f;
    // What passes is below 255, so rounding cannot exceed 255 either. A channel of 0.5 scales to
    // 127.5, giving 127 truncated and 128 rounded.
    if (scaled >= 255.0f) {
        return 255;
    }
    return static_cast<unsigned char>(round ? std::floor(scaled + 0.5f) : scaled);
}
