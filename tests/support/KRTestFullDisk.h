#pragma once

#include "framework/core/KRDiskServer.h"
#include "framework3d/io/KRAtomicFileWriter.h"

#include <cstdio>
#include <string>

// While it lives, output files whose names end with the ending are written
// as on a full disk: their temporary file is made beside the target, and
// every write to it fails with ENOSPC (the stream writes to /dev/full).
class KRTestFullDisk {
public:
    explicit KRTestFullDisk(const std::string& ending) {
        const std::string marker = ending + ".";
        KRAtomicFileWriter::setStreamOpener([marker](const KRStringW& temporary) -> FILE* {
            FILE* file = KRDiskServer::fileOpen(temporary, KRStringC("wbx"));
            if (file == nullptr || temporary.toUtf8().find(marker) == std::string::npos) {
                return file;
            }
            std::fclose(file);
            return std::fopen("/dev/full", "wb");
        });
    }
    KRTestFullDisk(const KRTestFullDisk&) = delete;
    KRTestFullDisk& operator=(const KRTestFullDisk&) = delete;
    ~KRTestFullDisk() { KRAtomicFileWriter::setStreamOpener(nullptr); }
};
