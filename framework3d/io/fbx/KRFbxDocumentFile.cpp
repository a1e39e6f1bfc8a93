#include "KRFbxDocumentFile.h"

#include "KRAtomicFileWriter.h"
#include "KRFbxAsciiReader.h"
#include "KRFbxAsciiWriter.h"
#include "KRFbxBinaryReader.h"
#include "KRFbxBinaryWriter.h"
#include "KRFbxDocument.h"
#include "KRInputFileServer.h"
#include "KRStringC.h"

#include <cstdio>
#include <cstring>

namespace {

bool readWholeFile(FILE* file, std::string& bytes) {
    if (std::fseek(file, 0, SEEK_END) != 0) {
        return false;
    }
    const long size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        return false;
    }
    bytes.resize(static_cast<size_t>(size));
    return size == 0 || std::fread(&bytes[0], 1, bytes.size(), file) == bytes.size();
}

}  // namespace

bool KRFbxDocumentFile::readBytes(const char* data, size_t size, KRFbxDocument& document, std::string& message) {
    if (KRFbxBinaryReader::hasBinaryMagic(data, size)) {
        return KRFbxBinaryReader().read(data, size, document, message);
    }
    // A binary file whose bytes a text conversion changed (NUL bytes made
    // spaces, line ends rewritten) keeps its name but not its header.
    static const char kBinaryName[] = "Kaydara FBX Binary";
    if (size >= sizeof kBinaryName - 1 && std::memcmp(data, kBinaryName, sizeof kBinaryName - 1) == 0) {
        message = "binary FBX: the header after \"Kaydara FBX Binary\" is damaged (its NUL bytes were changed, as a "
                  "text conversion does)";
        return false;
    }
    return KRFbxAsciiReader().read(data, size, document, message);
}

bool KRFbxDocumentFile::read(const KRStringW& path, KRFbxDocument& document, std::string& message) {
    const KRStringC shown = path.toUtf8();
    KRStringC whyNot;
    FILE* file = KRInputFileServer::openRegularFile(path, whyNot);
    if (!file) {
        message = KRStringC::SPrintf("FBX file \"%s\" refused: it %s", shown.c_str(), whyNot.c_str());
        return false;
    }
    std::string bytes;
    const bool read = readWholeFile(file, bytes);
    std::fclose(file);
    if (!read) {
        message = KRStringC::SPrintf("FBX file \"%s\" refused: it cannot be read", shown.c_str());
        return false;
    }
    std::string why;
    if (!readBytes(bytes.data(), bytes.size(), document, why)) {
        message = KRStringC::SPrintf("FBX file \"%s\" refused: %s", shown.c_str(), why.c_str());
        return false;
    }
    return true;
}

bool KRFbxDocumentFile::encode(const KRFbxDocument& document, std::string& out, std::string& message) {
    if (document.isBinary()) {
        return KRFbxBinaryWriter().write(document, out, message);
    }
    KRFbxAsciiWriter().write(document, out);
    return true;
}

bool KRFbxDocumentFile::write(const KRStringW& path, const KRFbxDocument& document, std::string& message) {
    std::string bytes;
    if (!encode(document, bytes, message)) {
        return false;
    }
    KRAtomicFileWriter writer(path);
    FILE* file = writer.openStream();
    if (!file) {
        message = KRStringC::SPrintf("FBX file \"%s\" cannot be created", path.toUtf8().c_str());
        return false;
    }
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fclose(file) == 0 && ok;
    if (!writer.commit(ok)) {
        message = KRStringC::SPrintf("FBX file \"%s\" could not be written", path.toUtf8().c_str());
        return false;
    }
    return true;
}
