/*
 * Reads and writes the hot-key file as nested, counted blocks. Reading fills a local array and
 * hands it over only after the last record has been read, so a caller gets the whole content or an
 * empty array. Writing takes the live contexts to a temporary file, which then replaces the target
 * by renaming. Both directions go through the fields in the same order, so a change on one side
 * needs the same change on the other.
 */
#include "framework/ui/KRHotKeyFile.h"

#include "framework/app/KRCommand.h"
#include "framework/core/KRBinaryFile.h"
#include "framework/core/KRDiskServer.h"
#include "framework/params/KRBoolParam.h"
#include "framework/ui/KRHotKeyContext.h"

namespace {

const wchar_t* const kTempSuffix = L".tmp";
// The smallest block and record the file can hold: a context block is an
// empty name and a count; a record a kind byte, an empty id and two words.
constexpr long long kMinContextBytes = 8;
constexpr long long kMinRecordBytes = 13;

// Stops at the first field that fails and may leave the record half filled; read() then drops the
// whole array.
bool readRecord(const KRBinaryFile& file, KRHotKeyFile::Record& record) {
    unsigned char kind = 0;
    if (!file.readUInt8(kind) || !file.readStringC(record.targetId) || !file.readInt(record.keyCode) ||
        !file.readInt(record.modifiers)) {
        return false;
    }
    record.kind = kind;
    return true;
}

bool readBlock(const KRBinaryFile& file, KRHotKeyFile::ContextBlock& block) {
    int count = 0;
    // The count is checked before the resize, so a damaged one cannot ask for a huge array: 26
    // bytes left hold at most two records of 13.
    if (!file.readStringC(block.name) || !file.readInt(count) || count < 0 || !file.countFits(count, kMinRecordBytes)) {
        return false;
    }
    block.records.resize(count);
    for (KRHotKeyFile::Record& record : block.records) {
        if (!readRecord(file, record)) {
            return false;
        }
    }
    return true;
}

bool writeContext(KRBinaryFile& file, const KRHotKeyContext& context) {
    const KRArray<KRHotKey>& hotKeys = context.getHotKeys();
    if (!file.writeStringC(context.getName()) || !file.writeInt(static_cast<int>(hotKeys.size()))) {
        return false;
    }
    for (const KRHotKey& hotKey : hotKeys) {
        const KRExecutiveLayerObject* target = hotKey.getTarget();
        // The kind follows from the target's dynamic type. A null target fails the cast too and is
        // written as kind 1 with an empty id.
        const bool isCommand = dynamic_cast<const KRCommand*>(target) != nullptr;
        const KRStringC id = target ? target->getId() : KRStringC();
        if (!file.writeUInt8(isCommand ? 0 : 1) || !file.writeStringC(id) || !file.writeInt(hotKey.getKeyCode()) ||
            !file.writeInt(hotKey.getModifiers())) {
            return false;
        }
    }
    return true;
}

bool writeContent(KRBinaryFile& file, const KRArray<KRHotKeyContext*>& contexts) {
    if (!file.writeUInt(KRHotKeyFile::kMagic) || !file.writeInt(1) || !file.writeInt(1) ||
        !file.writeInt(static_cast<int>(contexts.size()))) {
        return false;
    }
    for (const KRHotKeyContext* context : contexts) {
        if (!context || !writeContext(file, *context)) {
            return false;
        }
    }
    return true;
}

}  // namespace

KRHotKeyFile::ReadResult KRHotKeyFile::read(const KRStringW& path, KRArray<ContextBlock>& blocks) {
    blocks.clear();
    KRBinaryFile file;
    if (!file.open(path, "rb")) {
        return kCannotOpen;
    }
    unsigned int magic = 0;
    int format = 0;
    int ignored = 0;
    int count = 0;
    if (!file.readUInt(magic) || magic != kMagic || !file.readInt(format)) {
        return kDamaged;
    }
    // Tested before the next words are read, so a file that ends right after a format of 0 counts
    // as empty, not damaged.
    if (format == 0) {
        return kNoHotKeys;
    }
    if (!file.readInt(ignored) || !file.readInt(count)) {
        return kDamaged;
    }
    if (count <= 0) {
        return kNoHotKeys;
    }
    if (!file.countFits(count, kMinContextBytes)) {
        return kDamaged;
    }
    KRArray<ContextBlock> read(count);
    for (ContextBlock& block : read) {
        if (!readBlock(file, block)) {
            return kDamaged;
        }
    }
    blocks.swap(read);
    return kRead;
}

bool KRHotKeyFile::write(const KRStringW& path, const KRArray<KRHotKeyContext*>& contexts) {
    if (path.empty()) {
        return false;
    }
    const KRStringW tempPath = path + KRStringW(kTempSuffix);
    KRBinaryFile file;
    if (!file.open(tempPath, "wb")) {
        return false;
    }
    const bool written = writeContent(file, contexts);
    // Closed even after a failed write: closing can itself report lost buffered data, and the file
    // must be closed before it is renamed or deleted.
    const bool closed = file.close();
    if (written && closed && KRDiskServer::renameFile(tempPath, path)) {
        return true;
    }
    KRDiskServer::deleteFile(tempPath);
    return false;
}
