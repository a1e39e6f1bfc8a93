/*
 * Writes and reads the selections of one mesh as a record: the current id, a bloc for each
 * selection and an end bloc. Reading is all or nothing: KRReadSelections holds what has been read,
 * and only after the end bloc does moveInto hand it to the list. The current selection is set
 * last, because its id can be looked up only among selections already in the list.
 */
#include "framework3d/maps/KRMeshSelections.h"

#include "framework/app/KRNativeFormatIO.h"
#include "framework/core/KRBinaryFile.h"
#include "framework3d/maps/KRSelection.h"

#include <memory>

namespace {

// Owns the selections read so far until the whole record is known good.
class KRReadSelections {
public:
    KRReadSelections() = default;
    KRReadSelections(const KRReadSelections&) = delete;
    KRReadSelections& operator=(const KRReadSelections&) = delete;
    ~KRReadSelections() {
        for (KRSelection* selection : m_read) {
            delete selection;
        }
    }

    void add(std::unique_ptr<KRSelection> selection) {
        // The pointer is stored before the unique_ptr lets go, so a push_back that throws still
        // leaves the selection with an owner.
        m_read.push_back(selection.get());
        selection.release();
    }
    void moveInto(KRMeshSelections& list) {
        for (KRSelection* selection : m_read) {
            list.addSelection(selection);
        }
        // The list owns the selections now; without this the destructor would delete them as well.
        m_read.clear();
    }

private:
    KRArray<KRSelection*> m_read;
};

// One selection bloc: a class name and its record. A bloc naming any other
// class is skipped: only a KRSelection is ever constructed from it.
bool readSelectionBloc(KRNativeFormatIO& io, const KRBinFileBlocHeader& header, const KRBinaryFile::ReadBlocData& start,
                       KRReadSelections& read) {
    KRBinaryFile& file = io.getBinaryFile();
    std::unique_ptr<KRSelection> selection(file.readClassTypeAndCreateObj<KRSelection>());
    if (selection == nullptr) {
        return file.skipBloc(header, start);
    }
    if (!selection->onDeserialize(io)) {
        return false;
    }
    read.add(std::move(selection));
    file.endReadBloc(header, start);
    return true;
}

}  // namespace

bool KRMeshSelections::writeSelectionsRecord(KRNativeFormatIO& io) const {
    KRBinaryFile& file = io.getBinaryFile();
    bool ok = file.writeStringC(getCurrentSelectionId());
    for (const KRSelection* selection : m_selections) {
        // The call stands left of && ok, so it still runs after an earlier failure, while ok
        // remembers that failure.
        ok = file.writeBlocHeader(KRBinFileBlocHeader(kSelectionBlocId)) && ok;
        ok = io.writeSerializableObject(selection) && ok;
        ok = file.endWriteBloc(true) && ok;
    }
    return file.writeEmptyBloc(static_cast<int>(kEndBlocId)) && ok;
}

bool KRMeshSelections::readSelectionsRecord(KRNativeFormatIO& io) {
    KRBinaryFile& file = io.getBinaryFile();
    KRStringC currentId;
    if (!file.readStringC(currentId)) {
        return false;
    }
    const int meshVersion = io.getMeshFormatVersion();
    // Versions 1 to 4 have two strings to read past before the first bloc; version 0 is treated as
    // having none.
    if (meshVersion != 0 && meshVersion <= kLastVersionWithExtraStrings) {
        KRStringC skipped;
        if (!file.readStringC(skipped) || !file.readStringC(skipped)) {
            return false;
        }
    }
    KRReadSelections read;
    for (;;) {
        KRBinFileBlocHeader header;
        KRBinaryFile::ReadBlocData start;
        if (!file.readBlocHeader(header, start)) {
            return false;
        }
        if (header.id == kEndBlocId) {
            break;
        }
        if (header.id != kSelectionBlocId || !readSelectionBloc(io, header, start, read)) {
            return false;
        }
    }
    read.moveInto(*this);
    setCurrentSelectionId(currentId);
    // If the stored id gave no current selection, the one at position 0 is asked for instead.
    if (m_currentSelection == nullptr) {
        setCurrentSelectionIndex(0);
    }
    return true;
}
