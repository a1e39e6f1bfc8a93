#pragma once

#include "framework/core/KRStringW.h"

#include <string>

class KRFbxScene;

// Writes a scene to an FBX file in a version and a form (binary or ASCII,
// by writer index) chosen beforehand.
//
// Version texts: "FBX201100" to "FBX202000" and later, "FBX" followed by a
// year and "00". The years map to file versions as the SDK releases wrote
// them: 2011 → 7100, 2012 → 7200, 2013 → 7300, 2014 and 2015 → 7400, 2016
// to 2018 → 7500, 2019 → 7600, 2020 and later → 7700. Without a version,
// or with a text that is none of these, 7400 is written, the version every
// common reader takes.
class KRFbxExporter {
public:
    static constexpr int kDefaultVersion = 7400;

    // False, the version unchanged, for a text that names no version.
    bool setFileExportVersion(const std::string& text);
    int getFileVersion() const { return m_version; }
    static int fileVersionFromText(const std::string& text);
    // False for an empty path or a path naming a folder.
    bool initialize(const KRStringW& path, int writerIndex);
    // Writes the scene's document; false with a message when it could not
    // be written (the former file, if any, stays as it was).
    bool exportScene(KRFbxScene& scene);
    const std::string& getMessage() const { return m_message; }

private:
    KRStringW m_path;
    bool m_binary = true;
    bool m_ready = false;
    int m_version = kDefaultVersion;
    std::string m_message;
};
