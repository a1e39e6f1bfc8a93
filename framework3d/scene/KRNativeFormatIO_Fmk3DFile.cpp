/*
 * Saves a scene as a sequence of blocs and rebuilds it from such a file. Saving writes a header,
 * the object tree, the optional undo history, textures and materials, then an end bloc followed by
 * the bare selection. Loading walks the same blocs in a loop, where internal message blocs switch
 * the section held in a LoadState, and the section decides which classes an object bloc may
 * create. The result grows in a staging scene and reaches the caller's scene only after the last
 * check. Header versions steer how everything after them is read, so the header has to come first.
 */
#include "framework3d/scene/KRNativeFormatIO_Fmk3D.h"

#include "framework/app/KRUndoRedoItem.h"
#include "framework/app/KRUndoRedoStack.h"
#include "framework/core/KRDiskServer.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRStringServer.h"
#include "framework/core/KRTimeServer.h"
#include "framework3d/io/KRAtomicFileWriter.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/scene/KR3DShapeSO.h"
#include "framework3d/scene/KRApplication3D.h"
#include "framework3d/scene/KRBasicMaterial.h"
#include "framework3d/scene/KRCamera.h"
#include "framework3d/scene/KRMaterialMgr.h"
#include "framework3d/scene/KRRootSO.h"
#include "framework3d/scene/KRScene.h"
#include "framework3d/scene/KRTexture.h"

#include <algorithm>
#include <array>

#include <sys/stat.h>

namespace {

// Keeps a class-wide flag set for the length of a save or a load and puts
// the former value back, also when a save or load runs inside another.
class KRFlagScope {
public:
    explicit KRFlagScope(bool& flag) : m_flag(flag), m_former(flag) { m_flag = true; }
    // A copy would put the former value back a second time, at a moment when another scope may
    // rely on the flag.
    KRFlagScope(const KRFlagScope&) = delete;
    KRFlagScope& operator=(const KRFlagScope&) = delete;
    ~KRFlagScope() { m_flag = m_former; }

private:
    // Held by reference, so the flag has to outlive the scope.
    bool& m_flag;
    bool m_former;
};

// A path that cannot be examined counts as no folder, so a missing file goes on to the open call
// and gets its message there. On Linux, fopen can open a folder for reading and fail only at the
// first read, which is why the question is asked beforehand.
bool isFolder(const KRStringW& path) {
    struct stat info {};
    return ::stat(path.toUtf8().c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The texture uses of a basic material in the order its record stores them.
std::array<const KRTextureUse*, 8> textureUsesOf(const KRBasicMaterial& m) {
    // The pointers lead into the material itself and are good only as long as it lives.
    return {&m.diffuseTex,     &m.ambientTex,   &m.normalMapTex, &m.bumpMapTex,
            &m.displaceMapTex, &m.occlusionTex, &m.lightMapTex,  &m.specularTex};
}

// Returning false lets a caller chain it behind a read with ||, so that the reason is set only
// when the read has failed.
bool failWith(KRStringC& reason, const char* text) {
    reason = text;
    return false;
}

}  // namespace

// What a load has met so far.
struct KRNativeFormatIO_Fmk3D::LoadState {
    explicit LoadState(KRScene& scene) : staging(scene) {}

    KRScene& staging;
    bool headerRead = false;
    // Set between the tree's two messages; meanwhile only scene objects are admitted.
    bool inTree = false;
    // At most one of the two half flags is set; either one restricts object blocs to undo items
    // and outranks inTree.
    bool inUndoHalf = false;
    bool inRedoHalf = false;
    // Tells a file without a history from one whose history is empty, so that finishLoad leaves
    // the staging stack alone in the first case.
    bool historyRead = false;
    // Each half collects its step boundaries from the array after its message and its items from
    // the object blocs that follow.
    KRUndoRedoStack::ItemBlocs undo;
    KRUndoRedoStack::ItemBlocs redo;
};

// Replaces a message left by a record with the full one. Callers must therefore have copied the
// record's message into the reason before, as readObjectBloc does.
bool KRNativeFormatIO_Fmk3D::fail(const KRStringW& path, const KRStringC& reason) {
    m_errorMessage = KRStringC::SPrintf("Scene file \"%s\": %s", path.toUtf8().c_str(), reason.c_str());
    KRLogServer::userLog(m_errorMessage);
    return false;
}

// ---- Saving ----

bool KRNativeFormatIO_Fmk3D::writeHeaderBloc() {
    KRBinaryFile& file = getBinaryFile();
    // Here and in the other writers the call stands before "&& ok", so that a failed write is
    // remembered but the later writes still run and the blocs are still closed.
    bool ok = file.writeBlocHeader(KRBinFileBlocHeader(kHeaderBlocId));
    ok = file.writeInt(kCurrentFileVersion) && ok;
    // Every size field after the flag is 8 bytes.
    file.m_use64BitSizes = true;
    ok = file.writeUInt8(1) && ok;
    // The order is fixed by readHeaderBloc, which reads these six as v[1], the maps version, v[3],
    // v[4], v[5] and v[6].
    for (int version :
         {kCurrentMeshVersion, static_cast<int>(KRMeshMapBase::kCurrentFormatVersion), kCurrentSceneObjectVersion,
          kCurrentFifthVersion, kCurrentSixthVersion, kCurrentSeventhVersion}) {
        ok = file.writeInt(version) && ok;
    }
    return file.endWriteBloc(true) && ok;
}

bool KRNativeFormatIO_Fmk3D::writeDateBloc() {
    // The clock call fills seven values but six are stored. The reader takes them back as one
    // block of six ints, 24 bytes with 4-byte ints.
    int values[7] = {};
    KRTimeServer::getSystemTime(values[0], values[1], values[2], values[3], values[4], values[5], values[6], true);
    KRBinaryFile& file = getBinaryFile();
    bool ok = file.writeBlocHeader(KRBinFileBlocHeader(kDateBlocId));
    for (int i = 0; i < 6; ++i) {
        ok = file.writeInt(values[i]) && ok;
    }
    return file.endWriteBloc(true) && ok;
}

// Writes the undo half and then the redo half, each as a message bloc, the step boundaries and one
// object bloc per item. An empty half still gets its message and its empty array, since the reader
// expects the array after each half message.
bool KRNativeFormatIO_Fmk3D::writeHistory(const KRUndoRedoStack& stack) {
    KRBinaryFile& file = getBinaryFile();
    bool ok = true;
    for (const auto& [message, half] :
         {std::pair<int, const KRUndoRedoStack::ItemBlocs*>{kUndoHalfMsg, &stack.getUndoItems()},
          std::pair<int, const KRUndoRedoStack::ItemBlocs*>{kRedoHalfMsg, &stack.getRedoItems()}}) {
        // The two flags are set before anything of the half is written and cleared after the loop,
        // so they are true only while their own half is on its way.
        setWritingUndoHalf(message == kUndoHalfMsg);
        setWritingRedoHalf(message == kRedoHalfMsg);
        ok = writeInternalMsgBloc(message) && ok;
        ok = file.writeArray(half->offsets) && ok;
        for (const KRCountedPtr<KRUndoRedoItem>& item : half->items) {
            ok = file.writeBlocHeader(KRBinFileBlocHeader(kObjectBlocId)) && ok;
            // An item whose handler stores nothing writes its class name
            // alone: its answer is not a write failure.
            writeSerializableObject(item.get());
            ok = file.endWriteBloc(true) && ok;
        }
    }
    setWritingUndoHalf(false);
    setWritingRedoHalf(false);
    return writeInternalMsgBloc(kHistoryDoneMsg) && ok;
}

// Gathers the distinct textures first and writes them ahead of the materials, because on loading a
// material looks up its textures among those already registered. It has to run after the tree and
// the history are closed, as the reader refuses both classes inside those sections.
bool KRNativeFormatIO_Fmk3D::writeTexturesAndMaterials() {
    KRArray<const KRTexture*> textures;
    for (const KRCountedPtr<KRMaterial>& material : m_materialsToSave) {
        const auto* basic = dynamic_cast<const KRBasicMaterial*>(material.get());
        // A material of another class adds no textures here but is still written in the last loop.
        if (basic == nullptr) {
            continue;
        }
        for (const KRTextureUse* use : textureUsesOf(*basic)) {
            const KRTexture* texture = use->texture;
            // Textures are told apart by address, so one used by several materials, or twice by
            // one, is stored once and keeps the place of its first use.
            if (texture != nullptr && std::find(textures.begin(), textures.end(), texture) == textures.end()) {
                textures.push_back(texture);
            }
        }
    }
    KRBinaryFile& file = getBinaryFile();
    bool ok = true;
    const auto writeObject = [&](const KRSerializable* object) {
        ok = file.writeBlocHeader(KRBinFileBlocHeader(kObjectBlocId)) && ok;
        // Unlike for history items, a false answer from the object counts as a failed save here.
        ok = writeSerializableObject(object) && ok;
        ok = file.endWriteBloc(true) && ok;
    };
    for (const KRTexture* texture : textures) {
        writeObject(texture);
    }
    for (const KRCountedPtr<KRMaterial>& material : m_materialsToSave) {
        writeObject(material.get());
    }
    return ok;
}

// Writes to an output that takes the place of the former file only at the commit. All failures
// along the way are gathered in one flag, so there is a single point where the save is accepted or
// refused.
bool KRNativeFormatIO_Fmk3D::saveFile(const KRStringW& path) {
    KRFlagScope saving(m_isSaving);
    m_errorMessage.clear();
    // Without a scene of its own the writer falls back to the application's current one; loadFile
    // has no such fallback.
    KRScene* scene = m_scene != nullptr ? m_scene : KRApplication3D::getAppCurScene();
    if (scene == nullptr) {
        return fail(path, "there is no scene to save");
    }
    KRAtomicFileWriter output(path);
    KRBinaryFile& file = getBinaryFile();
    if (!output.open(file)) {
        return fail(path, "cannot be opened for writing");
    }
    // The parts follow the order in which the reader needs them: versions before all else, and the
    // tree closed by its message before any texture or material.
    bool ok = writeHeaderBloc();
    ok = (!m_saveDateTime || writeDateBloc()) && ok;
    ok = writeInternalMsgBloc(kTreeFollowsMsg) && ok;
    ok = saveSceneTree_Rec(scene->getRoot()) && ok;
    ok = writeInternalMsgBloc(kTreeDoneMsg) && ok;
    ok = (!m_saveUndoRedo || writeHistory(*scene->getUndoRedoStack())) && ok;
    ok = writeTexturesAndMaterials() && ok;
    ok = writeEndBloc() && ok;
    // The selection stands after the end bloc, outside any bloc, and finishLoad reads it from
    // there.
    KRArray<unsigned int> selected;
    scene->getSelectionMgr().getSelectedObjectsUIds(selected);
    ok = file.writeArray(selected) && ok;
    // Closing comes before the commit so that an error which shows only when buffered data is
    // flushed still counts as a failed write.
    ok = file.close() && ok;
    if (!output.commit(ok)) {
        // If ok is still true here, all writes and the close went through and just the replacement
        // failed; otherwise the message names the write.
        return fail(path, ok ? KRStringC("cannot replace the former file")
                             : KRStringC("a write did not go through (disk full or device error)"));
    }
    return true;
}

// ---- Loading ----

bool KRNativeFormatIO_Fmk3D::readHeaderBloc(KRStringC& reason) {
    const KRBinaryFile& file = getBinaryFile();
    int v[7] = {};
    unsigned char flag = 0;
    if (!file.readInt(v[0])) {
        reason = "the header is cut short";
        return false;
    }
    if (v[0] > kCurrentFileVersion) {
        reason = KRStringC::SPrintf("file version %d is newer than this reader (%d)", v[0], kCurrentFileVersion);
        return false;
    }
    int mapsVersion = 0;
    // Headers up to version 2 hold nothing but the file version. The mesh version set here is a
    // starting value, since readMesh replaces it with the one each record carries.
    if (v[0] <= 2) {
        v[1] = 2;
    } else {
        // Each test skips a field the version does not have yet. Version 5, for example, stores
        // the flag, v[1], v[3], v[4] and v[5]; version 3 lacks the flag and v[5]; from version 7
        // on all are there.
        const bool read = (v[0] == 3 || file.readUInt8(flag)) && file.readInt(v[1]) &&
                          (v[0] <= 5 || file.readInt(mapsVersion)) && file.readInt(v[3]) && file.readInt(v[4]) &&
                          (v[0] <= 4 || file.readInt(v[5])) && (v[0] <= 6 || file.readInt(v[6]));
        if (!read) {
            reason = "the header is cut short";
            return false;
        }
    }
    v[2] = mapsVersion;
    // Layouts newer than this reader are refused here, before any object is created from them.
    if (v[1] > kCurrentMeshVersion || v[3] > kCurrentSceneObjectVersion || v[4] > kCurrentFifthVersion) {
        reason = KRStringC::SPrintf("unsupported layout (mesh %d, scene objects %d, %d)", v[1], v[3], v[4]);
        return false;
    }
    for (int i = 0; i < kNumHeaderInts; ++i) {
        m_headerInts[i] = v[i];
    }
    m_headerFlag = flag != 0;
    setMapsFormatVersion(mapsVersion);
    setMeshFormatVersion(v[1]);
    KRBinaryFile& writable = getBinaryFile();
    // These settings hold for all later strings, arrays and sizes, so they must be in place before
    // the next bloc header is read. A version 3 file has no flag byte, so its flag stays 0 and it
    // is read with m_int32ArrayCounts on and m_use64BitSizes off.
    writable.setStringWMode(v[0] <= 7 ? 2 : 0);
    writable.m_int32ArrayCounts = v[0] <= 3;
    writable.m_use64BitSizes = m_headerFlag;
    return true;
}

namespace {

// The object of an object bloc: its class must derive from one of the
// bases the section admits; nothing is constructed otherwise.
template <typename First, typename... Others>
KRSerializable* createAdmitted(const KRStringC& name) {
    // The bases are tried in the order given. A texture class outside the tree fails as
    // KRSceneObject and is then made as KRTexture.
    if (First* made = KRTyped::createInstanceByName<First>(name.c_str())) {
        return made;
    }
    // The test is made at compile time because a call with no types left would not compile.
    if constexpr (sizeof...(Others) > 0) {
        return createAdmitted<Others...>(name);
    } else {
        return nullptr;
    }
}

}  // namespace

// Reads the class name, creates the object if the current section admits its class, lets it read
// itself and files it by kind. The caller checks afterwards that the bloc was used up exactly.
bool KRNativeFormatIO_Fmk3D::readObjectBloc(LoadState& state, KRStringC& reason) {
    KRStringC name;
    if (!getBinaryFile().readClassType(name)) {
        reason = "an object's class name is cut short";
        return false;
    }
    const bool inHistory = state.inUndoHalf || state.inRedoHalf;
    KRSerializable* object = inHistory      ? createAdmitted<KRUndoRedoItem>(name)
                             : state.inTree ? createAdmitted<KRSceneObject>(name)
                                            : createAdmitted<KRSceneObject, KRTexture, KRMaterial>(name);
    if (object == nullptr) {
        reason = KRStringC::SPrintf("the class \"%s\" is unknown or not allowed in this section", name.c_str());
        return false;
    }
    // Every admitted class is counted, and the object is held by its count
    // from the start: a record may hand the object to the reader's lists
    // (a material binding) before a later part of it fails, and the lists
    // must then keep it alive rather than point at a deleted object.
    const KRCountedPtr<KRCounted> held(dynamic_cast<KRCounted*>(object));
    if (!object->onDeserialize(*this)) {
        reason = KRStringC::SPrintf("an object of class \"%s\" cannot be read%s%s", name.c_str(),
                                    m_errorMessage.empty() ? "" : ": ", m_errorMessage.c_str());
        return false;
    }
    if (auto* item = dynamic_cast<KRUndoRedoItem*>(object)) {
        // With history loading off, the item is read all the same, to move past its bytes, and is
        // then let go with its holder.
        if (m_loadUndoRedo) {
            (state.inUndoHalf ? state.undo : state.redo).items.push_back(item);
        }
        return true;
    }
    if (auto* sceneObject = dynamic_cast<KRSceneObject*>(object)) {
        // Objects wait in the read buffer: for the end-of-tree message in newer files, for
        // finishLoad in files up to version 2.
        addSOToReadBuffer(sceneObject);
        return true;
    }
    if (auto* texture = dynamic_cast<KRTexture*>(object)) {
        m_loadedTextures.push_back(texture);
        // The materials that follow find their textures through the manager.
        if (KRMaterialMgr* mgr = KRMaterialMgr::getMgr()) {
            mgr->addTexture(texture);
        }
        return true;
    }
    // Outside the history three bases are admitted and two are dealt with above, so the object is
    // a material here.
    m_loadedMaterials.push_back(dynamic_cast<KRMaterial*>(object));
    return true;
}

void KRNativeFormatIO_Fmk3D::installRootFromReadBuffer(KRScene& scene) {
    // From the last to the first, so that the earliest root of the file wins.
    for (long long i = m_readBuffer.size() - 1; i >= 0; --i) {
        if (auto* root = dynamic_cast<KRRootSO*>(m_readBuffer[i].get())) {
            scene.setRoot_internal(root);
        }
    }
    // Emptied so that the next use of the buffer does not meet the objects of this tree again.
    m_readBuffer.clear();
}

// Handles a message bloc and switches the section accordingly. It closes the bloc itself, unlike
// readContentBloc, because a half message is followed by an array that lies beyond the bloc's end.
bool KRNativeFormatIO_Fmk3D::readMessageBloc(LoadState& state, const KRBinFileBlocHeader& header,
                                             const KRBinaryFile::ReadBlocData& data, KRStringC& reason) {
    const int message = readInternalMsg();
    KRBinaryFile& file = getBinaryFile();
    if (message != kUndoHalfMsg && message != kRedoHalfMsg && !file.endReadBloc(header, data)) {
        return failWith(reason, "an internal message bloc is not of its size");
    }
    switch (message) {
        case kTreeFollowsMsg:
            state.inTree = true;
            // Files up to version 2 go without this step, as finishLoad adds their objects to the
            // target's tree instead of replacing its root.
            if (getFileVersion() >= 3) {
                // The file's root takes the UId of the root it replaces.
                state.staging.releaseUId(state.staging.getRoot()->getUId());
            }
            return true;
        case kTreeDoneMsg:
            state.inTree = false;
            installRootFromReadBuffer(state.staging);
            return true;
        case kUndoHalfMsg:
        case kRedoHalfMsg: {
            // The step boundaries follow the message bloc, outside it.
            if (!file.endReadBloc(header, data)) {
                return failWith(reason, "an internal message bloc is not of its size");
            }
            // Setting both flags from the message ends the other half, so no closing message is
            // needed between undo and redo.
            state.inUndoHalf = message == kUndoHalfMsg;
            state.inRedoHalf = message == kRedoHalfMsg;
            state.historyRead = true;
            KRUndoRedoStack::ItemBlocs& half = state.inUndoHalf ? state.undo : state.redo;
            return file.readArray(half.offsets) || failWith(reason, "the step boundaries of the history are cut short");
        }
        case kHistoryDoneMsg:
            state.inUndoHalf = false;
            state.inRedoHalf = false;
            return true;
        // The value -1 is treated as a message that could not be read.
        case -1:
            return failWith(reason, "an internal message is cut short");
        // An unknown message is passed over; its bloc is already closed, so reading goes on at the
        // next one.
        default:
            return true;
    }
}

bool KRNativeFormatIO_Fmk3D::readContentBloc(LoadState& state, const KRBinFileBlocHeader& header, KRStringC& reason) {
    const KRBinaryFile& file = getBinaryFile();
    switch (header.id) {
        case kObjectBlocId:
            return readObjectBloc(state, reason);
        case kCameraBlocId: {
            KRCamera dropped;
            // A size of 8 or less means there is nothing after the bloc header. Otherwise the
            // camera is read only to move past its bytes and is then dropped.
            return header.size <= 8 || readCamera(*this, dropped) || failWith(reason, "a camera bloc is cut short");
        }
        case kHeaderBlocId:
            state.headerRead = true;
            return readHeaderBloc(reason);
        case kDateBlocId: {
            int date[6];
            // The date is read so that the bloc ends where it should; its values are not kept.
            return file.readData(date, sizeof(date)) || failWith(reason, "the date bloc is cut short");
        }
        default:
            reason = KRStringC::SPrintf("unknown bloc id %u", header.id);
            return false;
    }
}

// Reads bloc after bloc until the end bloc, and stops at the first one that fails. The selection
// behind the end bloc is left for finishLoad.
bool KRNativeFormatIO_Fmk3D::readBlocs(LoadState& state, KRStringC& reason) {
    KRBinaryFile& file = getBinaryFile();
    for (;;) {
        KRBinFileBlocHeader header;
        KRBinaryFile::ReadBlocData data;
        if (!file.readBlocHeader(header, data)) {
            return failWith(reason, "the file ends before its end bloc");
        }
        // The size counts the 8 bytes of the bloc header. A size of 8 is an empty bloc, 7 is
        // refused, and 20 asks for 12 more bytes in the file.
        if (header.size < 8 || !file.countFits(header.size - 8, 1)) {
            reason = KRStringC::SPrintf("a bloc of %u bytes does not fit in the file", header.size);
            return false;
        }
        // Until the header is read the versions and size widths are unknown, so no other bloc can
        // be understood.
        if (!state.headerRead && header.id != kHeaderBlocId) {
            return failWith(reason, "not a scene file (no header bloc)");
        }
        if (header.id == kEndBlocId) {
            return file.endReadBloc(header, data) || failWith(reason, "the end bloc is not empty");
        }
        if (header.id == kInternalMsgBlocId) {
            if (!readMessageBloc(state, header, data, reason)) {
                return false;
            }
            continue;
        }
        if (!readContentBloc(state, header, reason)) {
            return false;
        }
        // A record that reads too much or too little is caught at its own bloc, before the next
        // header would be taken from the wrong place.
        if (!file.endReadBloc(header, data)) {
            reason = KRStringC::SPrintf("a bloc of id %u was read over more or fewer bytes than it holds", header.id);
            return false;
        }
    }
}

// Reads what follows the end bloc, lets the objects settle their links and hands the document
// over. loadFile must have pointed m_scene back at the target before the call. The refusals all
// come first; after the history is accepted nothing here returns false.
bool KRNativeFormatIO_Fmk3D::finishLoad(LoadState& state, KRStringC& reason) {
    const KRBinaryFile& file = getBinaryFile();
    int selectedIndex = -1;
    KRArray<unsigned int> selected;
    // Up to version 2 one int names the selected object; later files hold an array of UIds.
    const bool oldFile = getFileVersion() <= 2;
    if (oldFile ? !file.readInt(selectedIndex) : !file.readArray(selected)) {
        reason = "the selection after the end bloc is cut short";
        return false;
    }
    getBinaryFile().close();
    if (m_loadUndoRedo && state.historyRead && !oldFile &&
        !state.staging.getUndoRedoStack()->setHistory(state.undo, state.redo)) {
        reason = "the undo history's step boundaries do not match its items";
        return false;
    }
    // These calls wait until all objects of the file exist, so that one object may refer to
    // another read after it. The file is already closed by then.
    for (KRSerializable* object : getAfterAllDeserializedList()) {
        object->onAfterAllDeserialized(*this);
    }
    bindMaterials();
    if (KRMaterialMgr* mgr = KRMaterialMgr::getMgr()) {
        for (const KRCountedPtr<KRMaterial>& material : m_loadedMaterials) {
            mgr->addMaterial(material);
        }
    }
    if (oldFile) {
        // These files add their objects to the scene's tree, with their UIds.
        for (const KRCountedPtr<KRSceneObject>& object : m_readBuffer) {
            m_scene->addObject(object);
        }
        m_readBuffer.clear();
        m_scene->getSelectionMgr().selectObject_Internal(m_scene->getObject(selectedIndex));
        return true;
    }
    // The selection is made in the staging scene, where the loaded objects still are, and goes
    // over with them.
    state.staging.getSelectionMgr().setSelectedObjectsFromUIds_internal(selected);
    // The target's former content passes to the staging scene and goes away with it when loadFile
    // returns.
    m_scene->swap(state.staging);
    return true;
}

bool KRNativeFormatIO_Fmk3D::loadFile(const KRStringW& path) {
    m_errorMessage.clear();
    if (m_scene == nullptr) {
        return fail(path, "no scene to load into");
    }
    KRFlagScope loading(m_isLoading);
    if (isFolder(path)) {
        return fail(path, "is a folder, not a scene file");
    }
    if (!getBinaryFile().open(path, "rb")) {
        return fail(path, "cannot be opened for reading");
    }
    // The document is built in a scene of its own and handed over whole, so
    // that a file refused half-way leaves the scene as it was.
    KRScene* target = m_scene;
    KRScene staging;
    // The staging stack starts with the target's setting, so that the history is read under the
    // same conditions as in the scene it is meant for.
    staging.getUndoRedoStack()->setUndoRedoEnabled(target->getUndoRedoStack()->isUndoRedoEnabled());
    // Object readers that ask for the scene must get the staging one. The target is put back right
    // after reading, before any return, as staging lives only in this function.
    m_scene = &staging;
    LoadState state(staging);
    KRStringC reason;
    const bool read = readBlocs(state, reason);
    m_scene = target;
    if (!read || !finishLoad(state, reason)) {
        getBinaryFile().close();
        // What was read goes before the scene it was read into.
        m_readBuffer.clear();
        // Bindings left from a refused file must not be applied by a later load with the same
        // reader.
        m_materialBindings.clear();
        return fail(path, reason);
    }
    return true;
}

// Empties whichever scene m_scene points to at the time: while blocs are being read that is the
// staging scene, otherwise the target.
void KRNativeFormatIO_Fmk3D::abortLoad(int) {
    getBinaryFile().close();
    if (m_scene != nullptr) {
        m_scene->clear();
    }
}

// ---- One mesh as a scene file ----

bool KRNativeFormatIO_Fmk3D::quickSaveMesh(const KRStringW& path, const KR3DShape& shape, const KRStringC& mapId,
                                           const KRStringW& name, KRMaterial* material, KRSODisplayOptions* options) {
    const auto* mesh = dynamic_cast<const KRMesh*>(&shape);
    KRScene scene;
    if (mesh != nullptr) {
        KRMesh copy;
        copy.copy(*mesh, true);
        // With positions of its own the mesh is stored complete; otherwise its record could be an
        // index to a mesh that this file does not contain.
        copy.useInternalVertices(true);
        // An empty id keeps the current map of the copied mesh.
        if (!mapId.empty()) {
            copy.getMeshMapsForModif().setCurrentMapId(mapId);
        }
        KR3DShapeSO* object = scene.addMesh(copy);
        if (object == nullptr) {
            return false;
        }
        object->material = material;
        if (options != nullptr) {
            object->displayOptions = *options;
        }
        object->setUserName(!name.empty() ? name : KRDiskServer::getFileNameName(path));
        // quickLoadMesh finds the mesh through the first selected object, so the selection is part
        // of what makes the file readable there.
        scene.getSelectionMgr().selectObject_Internal(object);
    }
    KRNativeFormatIO_Fmk3D writer;
    writer.setScene(&scene);
    return mesh != nullptr && writer.saveFile(path);
}

bool KRNativeFormatIO_Fmk3D::quickSaveMesh(const KRStringC& path, const KR3DShape& shape, const KRStringC& mapId,
                                           const KRStringC& name, KRMaterial* material, KRSODisplayOptions* options) {
    return quickSaveMesh(KRStringServer::fromNonUnicode(path), shape, mapId, KRStringServer::fromNonUnicode(name),
                         material, options);
}

// Loads the file into a temporary scene and takes the mesh of the first selected object. The given
// shape changes only at the final swap, so a failure leaves it as it was.
bool KRNativeFormatIO_Fmk3D::quickLoadMesh(const KRStringW& path, KR3DShape& shape) {
    KRApplication3D::getAppCurScene();
    auto* target = dynamic_cast<KRMesh*>(&shape);
    KRScene scene;
    KRNativeFormatIO_Fmk3D reader;
    reader.setScene(&scene);
    if (target == nullptr || !reader.loadFile(path)) {
        return false;
    }
    KRMesh* loaded = scene.getMeshFromSO(scene.getSelectionMgr().getFirstSelectedObject(), 1, -1);
    if (loaded == nullptr) {
        return false;
    }
    // The shape's former data moves into the temporary scene and is destroyed with it on return.
    target->swap(*loaded);
    return true;
}

bool KRNativeFormatIO_Fmk3D::quickLoadMesh(const KRStringC& path, KR3DShape& shape) {
    return quickLoadMesh(KRStringServer::fromNonUnicode(path), shape);
}
