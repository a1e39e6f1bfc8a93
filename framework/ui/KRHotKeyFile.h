#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

class KRHotKeyContext;

// The hot-key file ("default-hotkeys.data", "hotkeys.data"), little-endian:
//   u32 magic 0x68746B79, i32 1 (0: no hot keys), i32 1 (ignored),
//   i32 context count, then per context: string name, i32 hot-key count,
//   then per hot key: u8 kind (0 command, 1 bool param), string target id,
//   i32 key code, i32 modifier word.
// A string is an i32 byte length and the bytes, without terminator.
class KRHotKeyFile {
public:
    KRHotKeyFile() = delete;

    struct Record {
        int kind = 0;
        KRStringC targetId;
        int keyCode = 0;
        int modifiers = 0;
    };
    struct ContextBlock {
        KRStringC name;
        KRArray<Record> records;
    };

    enum ReadResult : int {
        // The blocks were read.
        kRead,
        // No file, or one that cannot be opened.
        kCannotOpen,
        // A well-formed file that holds no hot keys (first format word 0, or
        // no context).
        kNoHotKeys,
        // Another magic, a count or length the rest of the file cannot hold,
        // or a file that ends inside a block: nothing of it is to be used.
        kDamaged,
    };

    // Reads the whole file before anything is used, so that a damaged file
    // changes nothing; every count and length is bounded by the bytes left.
    static ReadResult read(const KRStringW& path, KRArray<ContextBlock>& blocks);

    // Writes the contexts, in order, to a temporary file beside the path,
    // checking every write and the closing, then renames it over the path.
    // False when any step failed; the former file is then left as it was and
    // the temporary file removed.
    static bool write(const KRStringW& path, const KRArray<KRHotKeyContext*>& contexts);

    static constexpr unsigned int kMagic = 0x68746B79u;
};
