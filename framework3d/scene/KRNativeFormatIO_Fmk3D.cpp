#include "KRNativeFormatIO_Fmk3D.h"

#include "KR3DShapeSOBase.h"
#include "KRCamera.h"
#include "KRMaterial.h"
#include "KRMesh.h"
#include "KRMeshMapBase.h"
#include "KRMeshMaps.h"
#include "KRScene.h"
#include "KRSceneObject.h"

#include <memory>

KRNativeFormatIO_Fmk3D::KRNativeFormatIO_Fmk3D() {
    setFileVersion(kCurrentFileVersion);
    setMapsFormatVersion(KRMeshMapBase::kCurrentFormatVersion);
}

int KRNativeFormatIO_Fmk3D::fileVersionOf(const KRNativeFormatIO& io) {
    const KRNativeFormatIO_Fmk3D* reader = from(io);
    return reader != nullptr ? reader->getFileVersion() : kCurrentFileVersion;
}

int KRNativeFormatIO_Fmk3D::sceneObjectVersionOf(const KRNativeFormatIO& io) {
    const KRNativeFormatIO_Fmk3D* reader = from(io);
    return reader != nullptr ? reader->getSceneObjectVersion() : KRSceneObject::kCurrentSceneObjectVersion;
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
            KRCountedPtr<KRSceneObject> found = m_readBuffer[i];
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

bool KRNativeFormatIO_Fmk3D::readSceneObjectUId(KRNativeFormatIO& io, KRSceneObject* object) {
    unsigned int uid = KRSceneObject::kNoUId;
    if (fileVersionOf(io) <= 2) {
        int legacy = 0;
        if (!io.getBinaryFile().readInt(legacy)) {
            return false;
        }
        uid = static_cast<unsigned int>(legacy) + 1u;
    } else if (!io.getBinaryFile().readUInt(uid)) {
        return false;
    }
    object->setUId(uid);
    const KRNativeFormatIO_Fmk3D* reader = from(io);
    if (reader != nullptr && reader->m_scene != nullptr && uid != KRSceneObject::kNoUId) {
        reader->m_scene->getThisUId(uid);
    }
    return true;
}

// ---- Tree blocs ----

bool KRNativeFormatIO_Fmk3D::saveSceneTree_Rec(const KRSceneObject* object) {
    bool ok = true;
    for (int i = 0; i < object->getNumChildren(); ++i) {
        const KRSceneObject* child = object->getChild(i);
        if (child != nullptr) {
            ok = saveSceneTree_Rec(child) && ok;
        }
    }
    KRBinaryFile& file = getBinaryFile();
    ok = file.writeBlocHeader(KRBinFileBlocHeader(kSceneObjectBlocId)) && ok;
    ok = writeSerializableObject(object) && ok;
    // Ended in every case so that the bloc nesting stays paired.
    return file.endWriteBloc(true) && ok;
}

bool KRNativeFormatIO_Fmk3D::writeEndBloc() { return getBinaryFile().writeEmptyBloc(static_cast<int>(kEndBlocId)); }

bool KRNativeFormatIO_Fmk3D::readOneSceneObjectBloc(const KRBinFileBlocHeader& header,
                                                    const KRBinaryFile::ReadBlocData& data) {
    const KRBinaryFile& file = getBinaryFile();
    // The class is checked against KRSceneObject before anything is made.
    std::unique_ptr<KRSceneObject> object(file.readClassTypeAndCreateObj<KRSceneObject>());
    if (object == nullptr || !object->onDeserialize(*this)) {
        return false;
    }
    addSOToReadBuffer(object.release());
    return file.endReadBloc(header, data);
}

bool KRNativeFormatIO_Fmk3D::readSceneObjectBlocs() {
    const KRBinaryFile& file = getBinaryFile();
    bool ok = true;
    while (ok) {
        KRBinFileBlocHeader header;
        KRBinaryFile::ReadBlocData data;
        // A header that cannot be read keeps its former values: stop there
        // rather than read the same bloc again.
        if (!file.readBlocHeader(header, data) || header.size < 8) {
            ok = false;
            break;
        }
        if (header.id == kEndBlocId) {
            return true;
        }
        if (header.id == kSceneObjectBlocId) {
            ok = readOneSceneObjectBloc(header, data);
        } else {
            ok = file.skipBloc(header, data);
        }
    }
    m_readBuffer.clear();
    return false;
}

// ---- Materials ----

int KRNativeFormatIO_Fmk3D::addMaterialToSave(KRMaterial* material) {
    if (material == nullptr) {
        return -1;
    }
    for (long long i = 0; i < m_materialsToSave.size(); ++i) {
        if (m_materialsToSave[i] == material) {
            return static_cast<int>(i);
        }
    }
    m_materialsToSave.push_back(material);
    return static_cast<int>(m_materialsToSave.size() - 1);
}

void KRNativeFormatIO_Fmk3D::addMaterialBinding(KRSceneObject* object, int index) {
    if (object != nullptr) {
        m_materialBindings.push_back(MaterialBinding{object, index});
    }
}

void KRNativeFormatIO_Fmk3D::bindMaterials(const KRArray<KRCountedPtr<KRMaterial>>& materialsRead) {
    for (const MaterialBinding& binding : m_materialBindings) {
        auto* shapeObject = dynamic_cast<KR3DShapeSOBase*>(binding.object.get());
        if (shapeObject == nullptr || binding.index < 0 || binding.index >= materialsRead.size()) {
            continue;
        }
        shapeObject->material = materialsRead[binding.index];
    }
    m_materialBindings.clear();
}

// ---- Records ----

namespace {

KRArray<int> faceStartsOf(const KRMesh& mesh) {
    if (mesh.getMeshType() == kKRNGonMeshType) {
        return mesh.getFaceStarts();
    }
    const int perFace = mesh.getMeshType() == kKRQuadMeshType ? 4 : 3;
    KRArray<int> starts;
    starts.reserve(mesh.getNumFaces() + 1);
    for (int f = 0; f <= mesh.getNumFaces(); ++f) {
        starts.push_back(f * perFace);
    }
    return starts;
}

}  // namespace

bool KRNativeFormatIO_Fmk3D::writeMesh(KRNativeFormatIO& io, const KRMesh& mesh, const KRArray<const KRMesh*>*) {
    KRBinaryFile& file = io.getBinaryFile();
    bool ok = file.writeInt(static_cast<int>(mesh.getMeshType()));
    const KRStaticArray<KRVec3f>& view = mesh.getPositions();
    KRArray<KRVec3f> positions(view.begin(), view.end());
    ok = file.writeArray(positions) && ok;
    ok = file.writeArray(faceStartsOf(mesh)) && ok;
    ok = file.writeArray(mesh.getCornerIndices()) && ok;
    const KRMeshMaps& maps = mesh.getMeshMaps();
    ok = file.writeInt(maps.getNumMaps()) && ok;
    for (int i = 0; i < maps.getNumMaps(); ++i) {
        ok = io.writeSerializableObject(maps.getMap(i)) && ok;
    }
    return ok;
}

bool KRNativeFormatIO_Fmk3D::readMesh(KRNativeFormatIO& io, KRMesh& mesh, const KRArray<const KRMesh*>*) {
    const KRBinaryFile& file = io.getBinaryFile();
    int type = 0;
    KRArray<KRVec3f> positions;
    KRArray<int> starts;
    KRArray<int> corners;
    int numMaps = 0;
    if (!file.readInt(type) || type < kKRNGonMeshType || type > kKRTriMeshType || !file.readArray(positions) ||
        !file.readArray(starts) || !file.readArray(corners) || !file.readInt(numMaps) || numMaps < 0) {
        return false;
    }
    KRMesh read;
    read.getVerticesArrayForModif_internal().swap(positions);
    read.refreshPositionsView();
    read.swapFaces(starts, corners);
    if (!read.checkIntegrity(false, false, false, 0)) {
        return false;
    }
    if (type == kKRQuadMeshType) {
        read.convertToQuadMeshType(false);
    } else if (type == kKRTriMeshType) {
        read.convertToTriMeshType(false);
    }
    for (int i = 0; i < numMaps; ++i) {
        // The class is checked against KRMeshMapBase before anything is made.
        std::unique_ptr<KRMeshMapBase> map(file.readClassTypeAndCreateObj<KRMeshMapBase>());
        if (map == nullptr || !map->onDeserialize(io)) {
            return false;
        }
        read.getMeshMapsForModif().addMap_internal(map.release());
    }
    mesh.swap(read);
    return true;
}

bool KRNativeFormatIO_Fmk3D::writeCamera(KRNativeFormatIO& io, const KRCamera& camera) {
    return camera.write(io.getBinaryFile());
}

bool KRNativeFormatIO_Fmk3D::readCamera(KRNativeFormatIO& io, KRCamera& camera) {
    KRCamera read;
    if (!read.read(io.getBinaryFile())) {
        return false;
    }
    camera = read;
    return true;
}
