/*
 * Writes the document of an FBX scene to disk in a chosen version and form. A successful
 * initialize has to come before exportScene, which otherwise returns false and leaves the scene
 * untouched, while the version may be set before or after it, being read only at export.
 */
#include "framework3d/io/fbx/KRFbxExporter.h"

#include "framework3d/io/fbx/KRFbxDocumentFile.h"
#include "framework3d/io/fbx/KRFbxElement.h"
#include "framework3d/io/fbx/KRFbxManager.h"
#include "framework3d/io/fbx/KRFbxScene.h"

#include <sys/stat.h>
#include <charconv>

int KRFbxExporter::fileVersionFromText(const std::string& text) {
    if (text.size() != 9 || text.compare(0, 3, "FBX") != 0 || text.compare(7, 2, "00") != 0) {
        return 0;
    }
    int year = 0;
    // All four characters must be consumed: "FBX201600" gives 2016 and so 7500, but "FBX20a600"
    // stops at the letter and gives 0.
    const std::from_chars_result r = std::from_chars(text.data() + 3, text.data() + 7, year);
    if (r.ec != std::errc() || r.ptr != text.data() + 7 || year < 2011) {
        return 0;
    }
    if (year <= 2013) {
        return 7100 + (year - 2011) * 100;
    }
    if (year <= 2015) {
        return 7400;
    }
    if (year <= 2018) {
        return 7500;
    }
    return year == 2019 ? 7600 : 7700;
}

bool KRFbxExporter::setFileExportVersion(const std::string& text) {
    const int version = fileVersionFromText(text);
    if (version == 0) {
        return false;
    }
    m_version = version;
    return true;
}

bool KRFbxExporter::initialize(const KRStringW& path, int writerIndex) {
    // Cleared first, so that a refused path blocks exportScene even after an earlier success.
    m_ready = false;
    const KRStringC bytes = path.toUtf8();
    struct stat info {};
    if (bytes.empty() || (::stat(bytes.c_str(), &info) == 0 && S_ISDIR(info.st_mode))) {
        m_message = bytes.empty() ? std::string("cannot write an FBX file without a path")
                                  : KRStringC::SPrintf("cannot write \"%s\": it is a folder", bytes.c_str());
        return false;
    }
    m_path = path;
    m_binary = KRFbxManager::writerIsBinary(writerIndex);
    m_ready = true;
    return true;
}

bool KRFbxExporter::exportScene(KRFbxScene& scene) {
    if (!m_ready) {
        return false;
    }
    KRFbxDocument& document = scene.getDocument();
    document.setVersion(m_version);
    document.setBinary(m_binary);
    // The header repeats the version as an element of its own, which has to agree with the
    // document's; where it is absent, none is added.
    if (KRFbxElement* header = document.getRoot().findChild("FBXHeaderExtension")) {
        if (KRFbxElement* version = header->findChild("FBXVersion")) {
            version->clearProperties();
            version->addProperty(KRFbxProperty::makeInt32(m_version));
        }
    }
    scene.refreshDefinitions();
    return KRFbxDocumentFile::write(m_path, document, m_message);
}
