#pragma once

#include "framework/core/KRStringW.h"
#include "framework3d/io/fbx/KRFbxDocument.h"

#include <string>

class KRFbxScene;

// Reads an FBX file for a scene: initialize reads and decodes the file (so
// an unreadable or malformed file is refused there, with a message), import
// hands the document to a scene, which indexes it.
class KRFbxImporter {
public:
    bool initialize(const KRStringW& path);
    bool import(KRFbxScene& scene);
    // The version of the file read: 7400 gives 7, 4, 0.
    void getFileVersion(int& major, int& minor, int& revision) const;
    const std::string& getMessage() const { return m_message; }

private:
    KRFbxDocument m_document;
    bool m_ready = false;
    std::string m_message;
};
