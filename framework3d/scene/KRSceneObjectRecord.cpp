/*
 * Writes and reads the binary record of one scene object and of its parameter pool. Fields carry
 * no tags, so reader and writer must agree on their order, and the version obtained from the
 * reader decides which fields are expected. Children are stored as UIds only; on reading, they are
 * fetched from the objects the reader has already built and then linked to this one.
 */
#include "framework3d/scene/KRSceneObject.h"

#include "framework/core/KRLogServer.h"
#include "framework/params/KRBinaryFileParamHelper.h"
#include "framework3d/scene/KRNativeFormatIO_Fmk3D.h"

// The scene-object record: UId, placement, matrix type, then (from layout 1)
// name, flags, (from layout 2) extra parameters, and the child UIds. The
// file's reader holds the layout versions; the writer always writes the
// newest layout.

namespace {

// Writer and reader share this id. Changing it would make the reader skip the parameters of
// existing records.
constexpr unsigned int kParamBlocId = 1;

}  // namespace

bool KRSceneObject::onSerialize(KRNativeFormatIO& io) const {
    KRBinaryFile& file = io.getBinaryFile();
    // Each result is combined with ok on the right, so later fields are still written after a
    // failure and the failure is still reported.
    bool ok = KRNativeFormatIO_Fmk3D::writeSceneObjectUId(io, this);
    ok = file.writeData(m_placement.m, static_cast<long long>(sizeof(m_placement.m))) && ok;
    ok = file.writeInt(m_placement.getMatrixType()) && ok;
    KRBinaryFileParamHelper(file).writeParamValue(&m_userName);
    ok = file.writeUInt(m_flags) && ok;
    serializeParamPool(file, m_params);
    KRArray<unsigned int> childUIds;
    childUIds.reserve(m_children.size());
    for (const KRCountedPtr<KRSceneObject>& child : m_children) {
        childUIds.push_back(child != nullptr ? child->getUId() : kNoUId);
    }
    return file.writeArray(childUIds) && ok;
}

bool KRSceneObject::readPlacement(const KRBinaryFile& file, int sceneObjectVersion) {
    // The values go into a local matrix, so a record cut short here leaves the object's placement
    // as it was.
    KRMatrix4d placement;
    if (sceneObjectVersion >= 3) {
        if (!file.readData(placement.m, static_cast<long long>(sizeof(placement.m)))) {
            return false;
        }
    } else {
        // Layouts before 3 hold 16 floats, which are widened one by one.
        float values[16];
        if (!file.readData(values, static_cast<long long>(sizeof(values)))) {
            return false;
        }
        for (int i = 0; i < 16; ++i) {
            placement.m[i] = values[i];
        }
    }
    // The stored type is not used, but it must be read so that the next field starts at the right
    // position.
    int ignoredType = 0;
    if (!file.readInt(ignoredType)) {
        return false;
    }
    placement.setMatrixType(6);
    m_placement = placement;
    return true;
}

bool KRSceneObject::onDeserialize(KRNativeFormatIO& io) {
    const KRBinaryFile& file = io.getBinaryFile();
    const int version = KRNativeFormatIO_Fmk3D::sceneObjectVersionOf(io);
    if (!KRNativeFormatIO_Fmk3D::readSceneObjectUId(io, this) || !readPlacement(file, version)) {
        return false;
    }
    // Layout 0 ends here, so the object keeps its present name, flags and children. A layout 1
    // record goes from the flags straight to the child UIds.
    if (version == 0) {
        return true;
    }
    if (!KRBinaryFileParamHelper(io.getBinaryFile()).readParamValue(&m_userName) || !file.readUInt(m_flags)) {
        return false;
    }
    if (version >= 2 && deserializeParamPool(io.getBinaryFile(), m_params) != 0) {
        return false;
    }
    KRArray<unsigned int> childUIds;
    if (!file.readArray(childUIds)) {
        return false;
    }
    bool ok = true;
    readChildren(io, childUIds, ok);
    return ok;
}

void KRSceneObject::readChildren(KRNativeFormatIO& io, const KRArray<unsigned int>& childUIds, bool& ok) {
    KRNativeFormatIO_Fmk3D* reader = KRNativeFormatIO_Fmk3D::from(io);
    KRArray<KRCountedPtr<KRSceneObject>> children;
    children.reserve(childUIds.size());
    for (unsigned int uid : childUIds) {
        // Without a scene reader each lookup gives null, so only an empty child list succeeds.
        KRCountedPtr<KRSceneObject> child = reader != nullptr ? reader->extractSOFromReadBuffer(uid) : nullptr;
        if (child == nullptr) {
            // A child the file does not hold: refuse the record rather than
            // leave an empty slot that tree walks would dereference.
            ok = false;
            return;
        }
        children.push_back(child);
    }
    // Links change only once all children have been found, so a refused record leaves the existing
    // ones alone.
    for (KRCountedPtr<KRSceneObject>& child : children) {
        child->m_parent = this;
    }
    m_children.swap(children);
    // After the swap this array holds the former children. Those still pointing here lose their
    // parent before the array releases them.
    for (KRCountedPtr<KRSceneObject>& former : children) {
        if (former != nullptr && former->m_parent == this) {
            former->m_parent = nullptr;
        }
    }
}

void KRSceneObject::serializeParamPool(KRBinaryFile& file, const KRParamPool& pool) {
    file.writeInt(pool.getNumParams());
    KRBinaryFileParamHelper helper(file);
    int index = pool.startGetParams();
    while (const KRParam* param = pool.getNextParam(index)) {
        helper.writeParamRecordBloc(param, kParamBlocId);
    }
}

int KRSceneObject::deserializeParamPool(KRBinaryFile& file, KRParamPool& pool) {
    int count = 0;
    // The count is checked before reserve uses it; 8 is also the smallest bloc size accepted
    // below.
    if (!file.readInt(count) || count < 0 || !file.countFits(count, 8)) {
        KRLogServer::userLog("  load preferences error : bad content!");
        return 5;
    }
    pool.reserve(count);
    KRBinaryFileParamHelper helper(file);
    for (int i = 0; i < count; ++i) {
        KRBinFileBlocHeader header;
        KRBinaryFile::ReadBlocData data;
        if (!file.readBlocHeader(header, data) || header.size < 8) {
            KRLogServer::userLog("  load preferences error : bad content!");
            return 5;
        }
        // A skipped bloc still uses up one of the count: with a count of 3 and one foreign bloc,
        // at most two parameters are read.
        if (header.id != kParamBlocId) {
            file.skipBloc(header, data);
            continue;
        }
        // The class is checked against KRParam before anything is made.
        helper.readParamRecordBloc(pool, header, data);
    }
    return 0;
}
