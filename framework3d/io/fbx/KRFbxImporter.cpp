/*
 * Decodes a file into a document in initialize and passes it to a scene in import.
 */
#include "framework3d/io/fbx/KRFbxImporter.h"

#include "framework3d/io/fbx/KRFbxDocumentFile.h"
#include "framework3d/io/fbx/KRFbxScene.h"

bool KRFbxImporter::initialize(const KRStringW& path) {
    m_ready = KRFbxDocumentFile::read(path, m_document, m_message);
    return m_ready;
}

bool KRFbxImporter::import(KRFbxScene& scene) {
    if (!m_ready) {
        return false;
    }
    // One read serves one import, even a refused one; another needs a new initialize.
    m_ready = false;
    std::string why;
    if (!scene.setDocument(m_document, why)) {
        m_message = "FBX file refused: " + why;
        return false;
    }
    return true;
}

void KRFbxImporter::getFileVersion(int& major, int& minor, int& revision) const {
    const int version = m_document.getVersion();
    // 7105 gives 7, 1 and 5.
    major = version / 1000;
    minor = (version / 100) % 10;
    revision = version % 100;
}
