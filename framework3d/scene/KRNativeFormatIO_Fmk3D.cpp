/*
 * Supplies the building blocks of scene file records: layout versions, UIds, the object tree,
 * materials and cameras. The constructor sets the current versions, and the version queries let
 * record code recognise an older layout. Objects read wait in a buffer until they are taken by
 * UId. Material indices wait in a list until bindMaterials resolves them, so the loaded materials
 * must be in place before that call. The tree and camera writers carry on after a failure and
 * report it at the end, while the readers stop at the first one.
 */
#include "framework3d/scene/KRNativeFormatIO_Fmk3D.h"

#include "framework/params/KRBoolParam.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/scene/KR3DShapeSOBase.h"
#include "framework3d/scene/KRCamera.h"
#include "framework3d/scene/KRFmk3DParams.h"
#include "framework3d/scene/KRMaterial.h"
#include "framework3d/scene/KRScene.h"
#include "framework3d/scene/KRSceneObject.h"
#include "framework3d/scene/KRSceneObjectRef.h"
#include "framework3d/scene/KRTexture.h"

#include <algorithm>

namespace {

// A switch of the scene file: the 3D parameter's value, or fallback when
// there is no such parameter.
bool switchFromParam(const char* id, bool fallback) {
    const KRFmk3DParams* params = KRFmk3DParams::s_obj;
    // The cast gives null both for an unknown id and for a parameter that is not a boolean, so
    // either case ends in the fallback.
    const auto* param = params != nullptr ? dynamic_cast<const KRBoolParam*>(params->getParam(KRStringC(id))) : nullptr;
    return param != nullptr ? param->getValue() : fallback;
}

}  // namespace

KRNativeFormatIO_Fmk3D::KRNativeFormatIO_Fmk3D()
    : m_saveDateTime(switchFromParam("save-datetime-param", true)),
      m_saveUndoRedo(switchFromParam("save-undo-redo-param", false)),
      m_loadUndoRedo(switchFromParam("load-undo-redo-param", false)) {
    setFileVersion(kCurrentFileVersion);
    m_headerInts[1] = kCurrentMeshVersion;
    m_headerInts[2] = KRMeshMapBase::kCurrentFormatVersion;
    setSceneObjectVersion(kCurrentSceneObjectVersion);
    m_headerInts[4] = kCurrentFifthVersion;
    m_headerInts[5] = kCurrentSixthVersion;
    m_headerInts[6] = kCurrentSeventhVersion;
    // The maps and mesh versions are set twice: in the header slots and as the io's own format
    // versions. Record code asks for the latter, as meshVersionOf does, so the two must agree.
    setMapsFormatVersion(KRMeshMapBase::kCurrentFormatVersion);
    setMeshFormatVersion(kCurrentMeshVersion);
}

KRNativeFormatIO_Fmk3D::~KRNativeFormatIO_Fmk3D() = default;

int KRNativeFormatIO_Fmk3D::fileVersionOf(const KRNativeFormatIO& io) {
    // An io of another class carries no scene file header, so its records count as written in the
    // current layout.
    const KRNativeFormatIO_Fmk3D* reader = from(io);
    return reader != nullptr ? reader->getFileVersion() : kCurrentFileVersion;
}

int KRNativeFormatIO_Fmk3D::sceneObjectVersionOf(const KRNativeFormatIO& io) {
    const KRNativeFormatIO_Fmk3D* reader = from(io);
    return reader != nullptr ? reader->getSceneObjectVersion() : kCurrentSceneObjectVersion;
}

int KRNativeFormatIO_Fmk3D::meshVersionOf(const KRNativeFormatIO& io) {
    // Zero stands for a version that was not set.
    const int version = io.getMeshFormatVersion();
    return version != 0 ? version : kCurrentMeshVersion;
}

// ---- Objects read so far ----

void KRNativeFormatIO_Fmk3D::addSOToReadBuffer(KRSceneObject* object) {
    if (object != nullptr) {
        m_readBuffer.push_back(object);
    }
}

KRCountedPtr<KRSceneObject> KRNativeFormatIO_Fmk3D::extractSOFromReadBuffer(unsigned int uid) {
    for (long long i = 0; i < m_readBuffer.size(); ++i) {
        if (m_readBuffer[i]->getUId() == uid) {
            // The local pointer takes its own reference before the erase drops the buffer's, which
            // keeps the object alive for the caller.
            KRCountedPtr<KRSceneObject> found = m_readBuffer[i];
            // Removal makes each buffered entry available once: if two share a UId, the first call
            // gives the earlier one and a second call the other.
            m_readBuffer.erase(m_readBuffer.begin() + i);
            return found;
        }
    }
    return nullptr;
}

// ---- UIds ----

bool KRNativeFormatIO_Fmk3D::writeSceneObjectUId(KRNativeFormatIO& io, const KRSceneObject* object) {
    return io.getBinaryFile().writeUInt(object->getUId());
}

bool KRNativeFormatIO_Fmk3D::writeSceneObjectRef(KRNativeFormatIO& io, const KRSceneObjectRef& ref) {
    return io.getBinaryFile().writeUInt(ref.getUId());
}

bool KRNativeFormatIO_Fmk3D::readSceneObjectRef(KRNativeFormatIO& io, KRSceneObjectRef& ref) {
    // Read into a local first, so a failed read leaves the reference unchanged.
    unsigned int uid = 0;
    if (!io.getBinaryFile().readUInt(uid)) {
        return false;
    }
    ref.setUId(uid);
    return true;
}

bool KRNativeFormatIO_Fmk3D::readSceneObjectUId(KRNativeFormatIO& io, KRSceneObject* object) {
    const KRBinaryFile& file = io.getBinaryFile();
    unsigned int uid = KRSceneObject::kNoUId;
    if (fileVersionOf(io) <= 2) {
        int legacy = 0;
        if (!file.readInt(legacy)) {
            return false;
        }
        // Older files store the number one lower: a stored 4 becomes UId 5, and -1 wraps to 0.
        uid = static_cast<unsigned int>(legacy) + 1u;
    } else if (!file.readUInt(uid)) {
        return false;
    }
    KRNativeFormatIO_Fmk3D* reader = from(io);
    // Without a scene to load into, or for the "no UId" value, the number is only stored in the
    // object; the limit below does not apply and nothing is claimed.
    const bool claimed = reader != nullptr && reader->m_scene != nullptr && uid != KRSceneObject::kNoUId;
    // The scene marks its UIds in a bit array as long as the largest one. UIds
    // are handed out as the lowest free numbers, so a written file names
    // small ones; a larger UId than the file's bits could number is refused
    // rather than let a few bytes claim hundreds of megabytes.
    const long long fileBytes = file.getPosition() + std::max(0LL, file.bytesLeft());
    // For a file of 1000 bytes the limit is 65536 + 8000 = 73536: UId 73535 is accepted and 73536
    // refused. The test comes before setUId, so a refused object keeps the UId it had.
    if (claimed && static_cast<long long>(uid) >= kUIdsAnyFileMayName + 8 * fileBytes) {
        reader->setRecordError(
            KRStringC::SPrintf("the UId %u is beyond what a file of %lld bytes numbers", uid, fileBytes));
        return false;
    }
    object->setUId(uid);
    if (claimed) {
        reader->m_scene->getThisUId(uid);
    }
    return true;
}

// ---- Tree ----

bool KRNativeFormatIO_Fmk3D::saveSceneTree_Rec(const KRSceneObject* object) {
    bool ok = true;
    // Children go out before their parent, so a root A with children B and C is written as B, C,
    // A. A failed child does not stop its siblings, but it makes the final result false.
    for (int i = 0; i < object->getNumChildren(); ++i) {
        const KRSceneObject* child = object->getChild(i);
        if (child != nullptr) {
            ok = saveSceneTree_Rec(child) && ok;
        }
    }
    KRBinaryFile& file = getBinaryFile();
    ok = file.writeBlocHeader(KRBinFileBlocHeader(kObjectBlocId)) && ok;
    ok = writeSerializableObject(object) && ok;
    // Ended in every case so that the bloc nesting stays paired.
    return file.endWriteBloc(true) && ok;
}

// The cast turns the unsigned id 0xFFFFFFFF into the int -1, which has the same 32 bits.
bool KRNativeFormatIO_Fmk3D::writeEndBloc() { return getBinaryFile().writeEmptyBloc(static_cast<int>(kEndBlocId)); }

// ---- Materials ----

int KRNativeFormatIO_Fmk3D::addMaterialToSave(KRMaterial* material) {
    if (material == nullptr) {
        return -1;
    }
    // Materials are compared by address, so one shared by several shapes is saved once: adding A,
    // B, A gives 0, 1, 0. New ones go at the end, which keeps the indices already given out valid.
    for (long long i = 0; i < m_materialsToSave.size(); ++i) {
        if (m_materialsToSave[i] == material) {
            return static_cast<int>(i);
        }
    }
    m_materialsToSave.push_back(material);
    return static_cast<int>(m_materialsToSave.size() - 1);
}

void KRNativeFormatIO_Fmk3D::addMaterialBinding(KRSceneObject* object, int index) {
    // Materials come after the objects in the file, so the index is only noted here. The counted
    // pointer keeps the object alive until it is bound.
    if (object != nullptr) {
        m_materialBindings.push_back(MaterialBinding{object, index});
    }
}

void KRNativeFormatIO_Fmk3D::bindMaterials() {
    for (const MaterialBinding& binding : m_materialBindings) {
        auto* shapeObject = dynamic_cast<KR3DShapeSOBase*>(binding.object.get());
        // Objects that are not shapes, the index -1 of a shape without material and indices past
        // the loaded list are passed over, and the object keeps the material it has. With 3 loaded
        // materials, 0 to 2 are bound.
        if (shapeObject == nullptr || binding.index < 0 || binding.index >= m_loadedMaterials.size()) {
            continue;
        }
        shapeObject->material = m_loadedMaterials[binding.index];
    }
    // Emptied so that the references to the objects are released and a second call binds nothing
    // again.
    m_materialBindings.clear();
}

// ---- Cameras ----
//
// The record: int32 0, up vector, position, view direction, central point,
// uint8 rotation lock, int32 projection mode, int32 projection input, the
// field of view, orthographic size and ratio (input 0) or the four frustum
// bounds (any other input), near, far, then the viewport as width, height,
// x and y.

bool KRNativeFormatIO_Fmk3D::writeCamera(KRNativeFormatIO& io, const KRCamera& camera) {
    KRBinaryFile& file = io.getBinaryFile();
    // The call stands before "&& ok" in the lines that follow, so each field is still written
    // after an earlier one failed.
    bool ok = file.writeInt(0);
    ok = file.writeVec3f(camera.getUpVector()) && ok;
    ok = file.writeVec3f(camera.getPosition()) && ok;
    ok = file.writeVec3f(camera.getViewDirection()) && ok;
    ok = file.writeVec3f(camera.getCentralPoint()) && ok;
    ok = file.writeUInt8(camera.getLockRotate() ? 1 : 0) && ok;
    ok = file.writeInt(camera.getProjectionMode()) && ok;
    const int input = camera.getProjectionInputLayer();
    ok = file.writeInt(input) && ok;
    // The two forms differ in length, 3 floats against 4, so the reader has to branch on the same
    // value to find near and far.
    if (input == 0) {
        ok = file.writeFloat(camera.getFov()) && ok;
        ok = file.writeFloat(camera.getOrthoViewSize()) && ok;
        ok = file.writeFloat(camera.getRealRatio()) && ok;
    } else {
        for (int i = 0; i < 4; ++i) {
            ok = file.writeFloat(camera.getProjParam(i)) && ok;
        }
    }
    // Parameters 0 to 3 are the frustum bounds; 4 and 5 are near and far, stored for either input.
    ok = file.writeFloat(camera.getProjParam(4)) && ok;
    ok = file.writeFloat(camera.getProjParam(5)) && ok;
    ok = file.writeInt(camera.getViewportSize().width) && ok;
    ok = file.writeInt(camera.getViewportSize().height) && ok;
    ok = file.writeInt(camera.getViewportPos().x) && ok;
    return file.writeInt(camera.getViewportPos().y) && ok;
}

bool KRNativeFormatIO_Fmk3D::readCamera(KRNativeFormatIO& io, KRCamera& camera) {
    const KRBinaryFile& file = io.getBinaryFile();
    int version = 0;
    KRVec3f up;
    KRVec3f position;
    KRVec3f direction;
    KRVec3f center;
    unsigned char rotationLock = 0;
    int mode = 0;
    int input = 0;
    if (!file.readInt(version) || !file.readVec3f(up) || !file.readVec3f(position) || !file.readVec3f(direction) ||
        !file.readVec3f(center) || !file.readUInt8(rotationLock) || !file.readInt(mode) || !file.readInt(input)) {
        return false;
    }
    float projection[3] = {};
    float bounds[4] = {};
    float nearFar[2] = {};
    int viewport[4] = {};
    // These blocks are read straight into arrays, so the element order must match the writer's:
    // field of view, size, ratio, and for the viewport width, height, x, y.
    if (!(input == 0 ? file.readData(projection, sizeof(projection)) : file.readData(bounds, sizeof(bounds))) ||
        !file.readData(nearFar, sizeof(nearFar)) || !file.readData(viewport, sizeof(viewport))) {
        return false;
    }
    // Built apart, so that a record cut short leaves the camera as it was.
    KRCamera read;
    read.resetPlacement();
    read.resetProjection();
    read.setCameraPlacement(position, direction, up);
    read.setCentralPoint(center);
    read.lockRotate(rotationLock != 0);
    // Any mode number other than the orthographic one becomes perspective, so an unknown value
    // from the file does not reach the camera.
    read.setProjectionMode(mode == KRCamera::kOrthographic ? KRCamera::kOrthographic : KRCamera::kPerspective);
    read.setProjectionInputLayer(input);
    if (input == 0) {
        read.setFov(projection[0]);
        read.setOrthoViewSize(projection[1]);
        read.setRealRatio(projection[2]);
    } else {
        for (int i = 0; i < 4; ++i) {
            read.setProjParam(bounds[i], i);
        }
    }
    read.setProjParam(nearFar[0], 4);
    read.setProjParam(nearFar[1], 5);
    read.setViewportSize(KRPixSize(viewport[0], viewport[1]));
    read.setViewportPos(KRVec2i(viewport[2], viewport[3]));
    read.nearFarModified();
    read.viewingModified();
    read.projectionModified();
    camera = read;
    return true;
}
