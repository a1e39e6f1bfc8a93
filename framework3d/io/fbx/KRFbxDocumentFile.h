#pragma once

#include "framework/core/KRStringW.h"

#include <string>

class KRFbxDocument;

// FBX documents from and to files: the form (binary or ASCII) is told by
// the file's first bytes on reading and by the document on writing.
//
// Only regular files are read, whole, into memory; a file is written
// through KRAtomicFileWriter, so a failed write leaves the former file as it
// was and no partial file behind.
class KRFbxDocumentFile {
public:
    KRFbxDocumentFile() = delete;

    // False with a message ("FBX file ... refused: ..."); the document is
    // then left as it was.
    static bool read(const KRStringW& path, KRFbxDocument& document, std::string& message);
    // The same from bytes in memory.
    static bool readBytes(const char* data, size_t size, KRFbxDocument& document, std::string& message);
    static bool write(const KRStringW& path, const KRFbxDocument& document, std::string& message);
    // The file's bytes in the document's form.
    static bool encode(const KRFbxDocument& document, std::string& out, std::string& message);
};
