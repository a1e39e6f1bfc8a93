#include "engine/ZozedudeTextFile.h"
#include "engine/Zozedude_RemeshingData.h"
#include "engine/Zozedude_StaticData.h"
#include "framework/core/KRDiskServer.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRStringServer.h"
#include "framework/core/KRTokenValueFile.h"
#include "framework3d/io/KRInputFileServer.h"

#include <cstdio>

namespace {

// The longest value a refusal quotes.
constexpr size_t kQuotedValueBytes = 40;

// The settings file's text. Only a regular file is read, opened without
// waiting: a FIFO or a device named as the settings file would block the job
// for ever. A file longer than the reader takes is refused with a user-log
// line: cut at that length it could end in the middle of a line and be read
// as other settings.
bool readSettingsText(const KRStringW& path, KRStringC& text) {
    KRStringC whyNot;
    FILE* file = KRInputFileServer::openRegularFile(path, whyNot);
    if (file == nullptr) {
        if (whyNot != "cannot be opened") {
            KRLogServer::userLog("ERROR: the settings file %s", whyNot.c_str());
        }
        return false;
    }
    text.resize(static_cast<size_t>(Zozedude_RemeshingData::kMaxSettingsFileBytes) + 1);
    const size_t got = std::fread(&text[0], 1, text.size(), file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    text.resize(got);
    if (failed) {
        return false;
    }
    if (got > static_cast<size_t>(Zozedude_RemeshingData::kMaxSettingsFileBytes)) {
        KRLogServer::userLog("ERROR: settings file longer than %d bytes: not read",
                             Zozedude_RemeshingData::kMaxSettingsFileBytes);
        return false;
    }
    return true;
}

// The keys whose values are numbers of each kind, and paths.
const char* const kIntegerKeys[] = {"SHCode", "UserLogFlags", "TargetQuadCount", "MaxThreadCount"};
const char* const kRealKeys[] = {"TargetQuadCountAsInputPercentage",
                                 "TargetEdgeLength",
                                 "AutoDetectHardEdges_Angle",
                                 "DenoiseStrength",
                                 "FreezeBordersCoef",
                                 "CurvatureAdaptivness",
                                 "VarDensityRatio",
                                 "NumPointCirc",
                                 "MaxQuadRatio"};
const char* const kPathKeys[] = {"FileIn", "FileOut", "ProgressFile"};

KRStringC pathValue(const KRTokenValueFile& file, const char* key) {
    KRStringC value;
    file.getStringC(key, value);
    KRStringServer::removeSurroundingQuotes(value, false, true, true);
    return value;
}

KRStringC refusal(const KRTokenValueFile& file, const char* key, const char* kind) {
    KRStringC text;
    file.getStringC(key, text);
    if (text.size() > kQuotedValueBytes) {
        text = text.substr(0, kQuotedValueBytes) + "...";
    }
    return KRStringC::SPrintf("the value of %s (\"%s\") is not %s", key, text.c_str(), kind);
}

// Every value the file gives can be what its key asks: a number a field of
// its kind holds, a path in valid UTF-8. Checked before any value is taken,
// so that a refused file changes nothing: read as "absent", such a value
// would leave its setting at the default, or name another file, without a
// word. why names the first value that cannot.
bool valuesCanBeTaken(const KRTokenValueFile& file, KRStringC& why) {
    KRStringC text;
    int integer = 0;
    float real = 0.0f;
    for (const char* key : kIntegerKeys) {
        if (file.getStringC(key, text) && !file.getInt(key, integer)) {
            why = refusal(file, key, "a number the setting can hold (an integer)");
            return false;
        }
    }
    for (const char* key : kRealKeys) {
        if (file.getStringC(key, text) && !file.getFloat(key, real)) {
            why = refusal(file, key, "a number (digits with an optional point and exponent: 0.5, 1e-3)");
            return false;
        }
    }
    for (const char* key : kPathKeys) {
        const KRStringC value = pathValue(file, key);
        if (KRStringW(value).toUtf8() != value) {
            why = refusal(file, key, "valid UTF-8");
            return false;
        }
    }
    return true;
}

// An integer the file writes in another form than its plain digits
// ("1e+06", "600.0") is taken at its value; the log says which, so that a
// reader of the file sees the number the run used.
void logIntegersReadFromOtherForms(const KRTokenValueFile& file) {
    for (const char* key : kIntegerKeys) {
        KRStringC text;
        int value = 0;
        if (!file.getStringC(key, text) || !file.getInt(key, value)) {
            continue;
        }
        KRStringServer::removeSurroundingSpaces(text);
        if (text != KRStringC::intStr(value)) {
            KRLogServer::userLog("the value of %s (\"%s\") is read as %d", key, text.c_str(), value);
        }
    }
}

void readQuotedText(const KRTokenValueFile& file, const char* key, KRStringC& text) {
    if (file.getStringC(key, text)) {
        KRStringServer::removeSurroundingQuotes(text, false, true, true);
    }
}

// A path of the file, relative ones ("./", "../") joined to the settings
// file's folder.
void readPath(const KRTokenValueFile& file, const char* key, const KRStringW& settingsPath, KRStringC& text,
              KRStringW& path) {
    KRStringC value;
    if (!file.getStringC(key, value)) {
        return;
    }
    text = pathValue(file, key);
    path = KRDiskServer::absolutePath(KRStringW(text), settingsPath, true);
}

// The lines of a settings file, in the forms the reader takes back.
class SettingsText {
public:
    void text(const char* key, const KRStringC& value) { line(key, value); }
    void integer(const char* key, int value) { line(key, KRStringC::intStr(value)); }
    // The shortest text that reads back as the same float: "%f" would
    // write a TargetEdgeLength below 5e-7 as 0 ("not given").
    void real(const char* key, float value) { line(key, KRStringC::floatStr(value)); }
    void boolean(const char* key, bool value) { line(key, KRStringC(value ? "TRUE" : "FALSE")); }
    // False when a value holds a line break or a NUL byte (written as it
    // stands it would read back as other keys) or starts or ends with a
    // blank (the reader trims those: a path read from bytes that are no
    // UTF-8 can end so).
    bool isSound() const { return m_sound; }
    const KRStringC& get() const { return m_text; }

private:
    void line(const char* key, const KRStringC& value) {
        const bool blankAtAnEnd = !value.empty() && (isBlank(value.front()) || isBlank(value.back()));
        if (value.find_first_of(KRStringC("\r\n\0", 3)) != KRStringC::npos || blankAtAnEnd) {
            m_sound = false;
        }
        m_text += key;
        m_text += '=';
        m_text += value;
        m_text += '\n';
    }

    static bool isBlank(char c) { return c == ' ' || c == '\t'; }

    KRStringC m_text;
    bool m_sound = true;
};

}  // namespace

bool Zozedude_RemeshingData::loadSettingsFile(KRStringC* hostAppOut) {
    KRStringC text;
    if (!readSettingsText(settingsFilePath, text)) {
        return true;
    }
    KRTokenValueFile file;
    file.bufferedParseText(text);
    KRStringC why;
    if (!valuesCanBeTaken(file, why)) {
        KRLogServer::userLog("ERROR: settings file refused: %s", why.c_str());
        return true;
    }
    logIntegersReadFromOtherForms(file);
    if (hostAppOut != nullptr) {
        file.getStringC("HostApp", *hostAppOut);
    } else {
        file.getStringW("HostAppPath", s_staticDatas.hostAppPath);
        file.getStringC("HostApp", s_staticDatas.hostAppName);
    }
    if (file.getInt("SHCode", SHCode)) {
        hasSHCode = true;
    }
    file.getInt("UserLogFlags", s_staticDatas.userLogFlags);

    readPath(file, "FileIn", settingsFilePath, fileInText, fileInPath);
    readPath(file, "FileOut", settingsFilePath, fileOutText, fileOutPath);
    readPath(file, "ProgressFile", settingsFilePath, progressFileText, progressFilePath);

    readQuotedText(file, "RetopoNodeName", RetopoNodeName);
    file.getInt("TargetQuadCount", TargetQuadCount);
    file.getFloat("TargetQuadCountAsInputPercentage", TargetQuadCountAsInputPercentage);
    file.getFloat("TargetEdgeLength", TargetEdgeLength);
    file.getStringC("SymAxis", SymAxis);
    normaliseSymAxis(SymAxis);

    file.getBool("SymLocal", SymLocal);
    file.getBool("FollowBorders", FollowBorders);
    file.getBool("UseMaterialIds", UseMaterialIds);
    file.getBool("UsePolygonGroups", UsePolygonGroups);
    file.getBool("UseSmoothingGroups", UseSmoothingGroups);
    file.getBool("UseHardEdgeFlags", UseHardEdgeFlags);
    file.getBool("UseIndexedNormals", UseIndexedNormals);
    file.getBool("AutoDetectHardEdges", AutoDetectHardEdges);
    file.getFloat("AutoDetectHardEdges_Angle", AutoDetectHardEdges_Angle);
    file.getBool("UseFacesSelections", UseFacesSelections);
    file.getBool("UseEdgesSelections", UseEdgesSelections);
    file.getFloat("DenoiseStrength", DenoiseStrength);
    file.getBool("SmartMergeCADFacesGroups", SmartMergeCADFacesGroups);
    file.getBool("PreProcess_WeldPoints", PreProcess_WeldPoints);
    file.getBool("PostProcess_SplitPointsOnCreasedNormals", PostProcess_SplitPointsOnCreasedNormals);
    file.getBool("FreezeBorders", FreezeBorders);
    file.getFloat("FreezeBordersCoef", FreezeBordersCoef);
    file.getInt("MaxThreadCount", MaxThreadCount);
    file.getBool("ExactQuadCount", ExactQuadCount);

    if (file.getFloat("CurvatureAdaptivness", CurvatureAdaptivness)) {
        calcLowLevelAdaptiveSizeValues();
    }
    // Explicit low-level values win over the derived ones wherever they
    // stand in the file.
    file.getFloat("VarDensityRatio", VarDensityRatio);
    file.getFloat("NumPointCirc", NumPointCirc);
    file.getFloat("MaxQuadRatio", MaxQuadRatio);
    file.getBool("UseVertexColorMap", UseVertexColorMap);
    file.getBool("KeepVertexColors", KeepVertexColors);
    return false;
}

bool Zozedude_RemeshingData::exportSettingsFile(const KRStringW& settingsPath, const KRStringW& fileIn,
                                                const KRStringW& fileOut, const KRStringW& progressFile,
                                                bool writeSHCode) const {
    SettingsText out;
    out.text("HostAppPath", s_staticDatas.hostAppPath.toUtf8());
    out.text("HostApp", s_staticDatas.hostAppName);
    if (writeSHCode && hasSHCode) {
        out.integer("SHCode", SHCode);
    }

    const KRStringW in = fileIn.empty() ? fileInPath : fileIn;
    KRStringW outPath = fileOut.empty() ? fileOutPath : fileOut;
    KRStringW progress = progressFile.empty() ? progressFilePath : progressFile;
    if (outPath.empty()) {
        outPath = KRDiskServer::addSuffixToFileName(in, KRStringW(L"_retopo"));
    }
    if (progress.empty()) {
        progress = KRDiskServer::addSuffixToFileName(in, KRStringW(L"_progress"));
        KRDiskServer::changeExtension(progress, KRStringW(L"txt"));
    }
    for (const auto& [key, path] :
         {std::pair<const char*, const KRStringW&>{"FileIn", in}, {"FileOut", outPath}, {"ProgressFile", progress}}) {
        if (!path.empty()) {
            out.text(key, KRStringServer::toAscii(path));
        }
    }

    out.integer("TargetQuadCount", TargetQuadCount);
    if (!(TargetQuadCountAsInputPercentage < 0.0f)) {
        out.real("TargetQuadCountAsInputPercentage", TargetQuadCountAsInputPercentage);
    }
    if (!(TargetEdgeLength < 0.0f)) {
        out.real("TargetEdgeLength", TargetEdgeLength);
    }
    out.text("SymAxis", SymAxis);
    if (!SymLocal) {
        out.boolean("SymLocal", false);
    }
    out.boolean("UseMaterialIds", UseMaterialIds);
    out.boolean("UsePolygonGroups", UsePolygonGroups);
    out.boolean("UseSmoothingGroups", UseSmoothingGroups);
    out.boolean("UseHardEdgeFlags", UseHardEdgeFlags);
    out.boolean("UseIndexedNormals", UseIndexedNormals);
    out.boolean("AutoDetectHardEdges", AutoDetectHardEdges);
    out.boolean("UseFacesSelections", UseFacesSelections);
    out.boolean("UseEdgesSelections", UseEdgesSelections);
    out.real("DenoiseStrength", DenoiseStrength);
    for (const auto& [key, on] : {std::pair<const char*, bool>{"SmartMergeCADFacesGroups", SmartMergeCADFacesGroups},
                                  {"PreProcess_WeldPoints", PreProcess_WeldPoints},
                                  {"PostProcess_SplitPointsOnCreasedNormals", PostProcess_SplitPointsOnCreasedNormals},
                                  {"FreezeBorders", FreezeBorders}}) {
        if (on) {
            out.boolean(key, true);
        }
    }
    if (!(FreezeBordersCoef == 1.0f)) {
        out.real("FreezeBordersCoef", FreezeBordersCoef);
    }
    if (MaxThreadCount > 0) {
        out.integer("MaxThreadCount", MaxThreadCount);
    }
    out.boolean("ExactQuadCount", ExactQuadCount);
    out.real("CurvatureAdaptivness", CurvatureAdaptivness);
    out.boolean("UseVertexColorMap", UseVertexColorMap);
    out.boolean("KeepVertexColors", KeepVertexColors);

    if (!out.isSound()) {
        KRLogServer::userLog("ERROR: a settings value cannot be written as it stands: settings file not written");
        return true;
    }
    return !ZozedudeTextFile::replaceWith(settingsPath, out.get());
}
