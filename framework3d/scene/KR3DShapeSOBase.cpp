/*
 * Supplies what scene objects with a shape have in common, reaching the shape through the virtual
 * get3DShape and swap3DShape that subclasses override. On these it builds the bounding box, the
 * description text, a basic material made on demand and the binary record. The record is a version
 * number, then shape, material and display blocs, then an end bloc. _onDeserialize loops over the
 * blocs and readBloc picks a reader by id, with the version deciding the layout of the material
 * and display blocs, so writer and readers must change together.
 */
#include "framework3d/scene/KR3DShapeSOBase.h"

#include "framework/app/KRFmkParams.h"
#include "framework3d/maps/KRMeshSelections.h"
#include "framework3d/maps/KRMeshSymmetryCache.h"
#include "framework3d/maps/KRSelection.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/scene/KRBasicMaterial.h"
#include "framework3d/scene/KRMaterialMgr.h"
#include "framework3d/scene/KRNativeFormatIO_Fmk3D.h"

#include <memory>

KR_TYPED_DEFINE_ABSTRACT(KR3DShapeSOBase, KRSceneObject);

KR3DShapeSOBase::~KR3DShapeSOBase() = default;

// ---- Shapes ----

bool KR3DShapeSOBase::swap3DShape(KR3DShape*, int) { return false; }

bool KR3DShapeSOBase::canSwap3DShape(KR3DShape*, int) { return false; }

KRMesh* KR3DShapeSOBase::getBaseMesh(int level) const { return dynamic_cast<KRMesh*>(get3DShape(level)); }

void KR3DShapeSOBase::getNodeBBox(KRBBox3f& box, bool visibleOnly) const {
    const KRMesh* mesh = getBaseMesh(-1);
    // Without a mesh, which includes an object whose shape is a polyline, the caller's box keeps
    // its former value.
    if (mesh != nullptr) {
        box = visibleOnly ? mesh->getVisibleFacesBBox() : mesh->getBBox();
    }
}

void KR3DShapeSOBase::onRemovedFromScene(int mode) {
    KR3DShape* shape = get3DShape(-1);
    if (shape != nullptr) {
        shape->onRemovedFromScene(mode);
    }
}

KRBasicMaterial* KR3DShapeSOBase::getOrCreateBasicMaterial() {
    // The cast gives null both for no material and for one of another class, so a material that is
    // not a basic one is replaced below.
    auto* basic = dynamic_cast<KRBasicMaterial*>(material.get());
    if (basic != nullptr) {
        return basic;
    }
    KRCountedPtr<KRBasicMaterial> made(new KRBasicMaterial());
    KRMaterialMgr* mgr = KRMaterialMgr::getMgr();
    if (mgr != nullptr) {
        mgr->addMaterial(made);
        // The new material starts as a copy of the manager's default when there is one; without a
        // manager or a default it keeps its constructed values.
        const KRBasicMaterial* defaults = mgr->getDefaultMaterial(0);
        if (defaults != nullptr) {
            *made = *defaults;
        }
    }
    material = made.get();
    return made;
}

// ---- Descriptions ----

namespace {

void appendCount(KRStringW& out, const char* prefix, int count) {
    // 999 is written as "999", 1000 as "1.000K" and 12345 as "12.345K".
    if (count <= 999) {
        out += KRStringW::SPrintf("%s%d", prefix, count);
    } else {
        out += KRStringW::SPrintf("%s%.3fK", prefix, static_cast<double>(static_cast<float>(count) / 1000.0f));
    }
}

const char* meshTypeLine(_KRMeshType type) {
    switch (type) {
        case kKRQuadMeshType:
            return "[QUAD]\n";
        case kKRTriMeshType:
            return "[TRI]\n";
        default:
            return "[NGON]\n";
    }
}

}  // namespace

void KR3DShapeSOBase::getDescriptionString(KRStringW& out) const {
    // The mesh text goes into its own string because getMeshDescriptionString assigns its output
    // rather than appending. Without a mesh it stays empty, leaving just the name and a line
    // break.
    KRStringW meshText;
    getMeshDescriptionString(meshText);
    out = getUserName();
    out += KRStringW("\n");
    out += meshText;
}

void KR3DShapeSOBase::getMeshDescriptionString(KRStringW& out) const {
    const KRMesh* mesh = getBaseMesh(-1);
    if (mesh == nullptr) {
        return;
    }
    const int faces = mesh->getNumFaces();
    const int vertices = mesh->getNumVertices();
    out.reserve(200);
    out = KRStringW(meshTypeLine(mesh->getMeshType()));
    appendCount(out, " F:", faces);
    appendCount(out, "   V:", vertices);
    out += KRStringW("\n");
    if (KRFmkParams::s_fmkParams != nullptr && KRFmkParams::s_fmkParams->mustAddPseudoInternalFeatures()) {
        const KRMeshTopoCache* topo = mesh->getTopoCache(true);
        // The border and non-manifold edge lists are brought up to date here, before their sizes
        // are read.
        topo->updateBorderAndNMFEdges();
        out += KRStringW::SPrintf("#NMFEdg:%d   #BorderEdg:%d\n", static_cast<int>(topo->nmfEdges.size()),
                                  static_cast<int>(topo->borderEdges.size()));
    }
    appendSymmetryLine(out, *mesh);
    appendSelectionLine(out, *mesh);
}

void KR3DShapeSOBase::appendSymmetryLine(KRStringW& out, const KRMesh& mesh) const {
    // The enabled flag is looked up first, through getSymmetryCache(false); the cache is requested
    // with true only when symmetry is on.
    if (!mesh.getSymmetryCache(false)->isSymmetryEnabled()) {
        return;
    }
    const KRMeshSymmetryCache* cache = mesh.getSymmetryCache(true);
    if (!cache->hasSymmetry()) {
        out += KRStringW("Sym: No Symmetry found!\n");
    } else if (cache->getNumSymVertices() == mesh.getNumVertices() && cache->getNumSymFaces() == mesh.getNumFaces()) {
        out += KRStringW("Sym: 100% (topo)\n");
    } else {
        out += KRStringW::SPrintf("Sym: Partial (%f SymFac)\n", static_cast<double>(cache->getSymVerticesRatio()));
    }
}

void KR3DShapeSOBase::appendSelectionLine(KRStringW& out, const KRMesh& mesh) {
    const KRSelection* selection = mesh.getMeshSelections().getCurrentSelection();
    if (selection == nullptr) {
        return;
    }
    KRTopoItemType kind = kKRTopoItemUndefined;
    bool uv = false;
    // getMainChannel fills in the kind and whether it refers to UVs. A kind that is none of the
    // three below adds no line; the face line reads the same for mesh and UV.
    selection->getMainChannel(kind, uv);
    const int n = selection->getNumSelectedItems(kind, uv);
    switch (kind) {
        case kKRTopoItemFace:
            out += KRStringW::SPrintf("%d Faces selected\n", n);
            break;
        case kKRTopoItemEdge:
            out += KRStringW::SPrintf(uv ? "%d EdgesUV selected\n" : "%d Edges selected\n", n);
            break;
        case kKRTopoItemVertex:
            out += KRStringW::SPrintf(uv ? "%d UVs selected\n" : "%d Vertex selected\n", n);
            break;
        default:
            break;
    }
}

// ---- Record ----

bool KR3DShapeSOBase::_onSerialize(KRNativeFormatIO& io, bool withSceneObject, bool withShape) const {
    KRBinaryFile& file = io.getBinaryFile();
    bool ok = !withSceneObject || KRSceneObject::onSerialize(io);
    // From here on the write stands to the left of && ok, so it runs even after an earlier
    // failure. Every bloc header thus still meets its endWriteBloc, and ok remembers the failure.
    ok = file.writeInt(kCurrentVersion) && ok;
    if (withShape) {
        ok = file.writeBlocHeader(KRBinFileBlocHeader(kShapeBlocId)) && ok;
        const KR3DShape* shape = get3DShape(-1);
        ok = io.writeTypedObject(shape) && ok;
        const auto* mesh = dynamic_cast<const KRMesh*>(shape);
        // Mesh data follows the typed object inside the same bloc; for any other shape the typed
        // object is all that is written.
        if (mesh != nullptr) {
            ok = KRNativeFormatIO_Fmk3D::writeMesh(io, *mesh, nullptr) && ok;
        }
        ok = file.endWriteBloc(true) && ok;
    }
    KRNativeFormatIO_Fmk3D* writer = KRNativeFormatIO_Fmk3D::from(io);
    // The material is stored as an index obtained from the writer, or as -1 when io is not a
    // KRNativeFormatIO_Fmk3D.
    const int materialIndex = writer != nullptr ? writer->addMaterialToSave(material) : -1;
    ok = file.writeBlocHeader(KRBinFileBlocHeader(kMaterialBlocId)) && ok;
    ok = file.writeInt(materialIndex) && ok;
    ok = file.endWriteBloc(true) && ok;
    const KRSODisplayOptions& d = displayOptions;
    ok = file.writeBlocHeader(KRBinFileBlocHeader(kDisplayBlocId)) && ok;
    ok = file.writeUInt8(d.drawEdges) && ok;
    ok = file.writeUInt8(d.drawFaces) && ok;
    ok = file.writeColor4ub(d.edgeColor) && ok;
    ok = file.writeUInt8(d.displayMeshCurves) && ok;
    ok = file.writeBoolsAsChar(d.displaySwitchA, d.displaySwitchB, d.displaySwitchC, d.displaySwitchD,
                               d.displaySwitchE) &&
         ok;
    ok = file.writeFloat(d.displayValue) && ok;
    ok = file.endWriteBloc(true) && ok;
    // _onDeserialize stops successfully only at this bloc, so it must come last.
    return file.writeEmptyBloc(static_cast<int>(KRNativeFormatIO_Fmk3D::kEndBlocId)) && ok;
}

bool KR3DShapeSOBase::_onDeserialize(KRNativeFormatIO& io, bool withSceneObject) {
    const KRBinaryFile& file = io.getBinaryFile();
    if (withSceneObject && !KRSceneObject::onDeserialize(io)) {
        return false;
    }
    int version = 0;
    if (!file.readInt(version)) {
        return false;
    }
    for (;;) {
        KRBinFileBlocHeader header;
        KRBinaryFile::ReadBlocData data;
        // A header that cannot be read keeps its former values: looping on
        // it would never end.
        if (!file.readBlocHeader(header, data) || header.size < 8) {
            return false;
        }
        if (header.id == KRNativeFormatIO_Fmk3D::kEndBlocId) {
            return true;
        }
        if (!readBloc(io, header, version)) {
            return false;
        }
        // Moves on to the end of the bloc whatever readBloc consumed, which is what lets unknown
        // ids and shapes that are not meshes be passed over.
        file.endReadBloc(header, data);
    }
}

bool KR3DShapeSOBase::readBloc(KRNativeFormatIO& io, const KRBinFileBlocHeader& header, int version) {
    const KRBinaryFile& file = io.getBinaryFile();
    switch (header.id) {
        case kShapeBlocId:
            return readShapeBloc(io);
        case kMaterialBlocId: {
            // In version 0 this bloc holds a string instead of an index. It is read and discarded,
            // and no material is bound.
            if (version == 0) {
                KRStringW dropped;
                return file.readStringW(dropped);
            }
            int index = -1;
            if (!file.readInt(index)) {
                return false;
            }
            KRNativeFormatIO_Fmk3D* reader = KRNativeFormatIO_Fmk3D::from(io);
            if (reader != nullptr) {
                // Only the pairing of this object with the index is handed over; the material
                // member is not set here.
                reader->addMaterialBinding(this, index);
            }
            return true;
        }
        case kDisplayBlocId:
            return readDisplayBloc(file, version);
        default:
            // An id this reader does not know: the bloc's end follows.
            return true;
    }
}

bool KR3DShapeSOBase::readShapeBloc(KRNativeFormatIO& io) {
    // The class is checked against KR3DShape before anything is made.
    std::unique_ptr<KR3DShape> shape(io.readTypedObject<KR3DShape>());
    auto* mesh = dynamic_cast<KRMesh*>(shape.get());
    // A null result or a shape that is not a mesh is dropped without failing the load, and the
    // held shape stays as it was.
    if (mesh == nullptr) {
        return true;
    }
    if (!KRNativeFormatIO_Fmk3D::readMesh(io, *mesh, nullptr)) {
        return false;
    }
    // The content is exchanged, so the temporary shape is deleted on return along with what the
    // object held before. The result is ignored: a subclass that refuses the exchange keeps its
    // shape, and the load still succeeds.
    swap3DShape(mesh, -1);
    return true;
}

bool KR3DShapeSOBase::readDisplayBloc(const KRBinaryFile& file, int version) {
    // Reading goes into a copy, so a failure halfway leaves the object's options untouched, and
    // fields that an older version lacks keep their current values.
    KRSODisplayOptions d = displayOptions;
    if (!file.readUInt8(d.drawEdges) || !file.readUInt8(d.drawFaces) || !file.readColor4ub(d.edgeColor)) {
        return false;
    }
    // Up to version 1 just two switches follow the colour. Version 2 has displayMeshCurves and
    // five switches, and version 3 adds displayValue. A version 2 record therefore leaves
    // displayValue alone. The order must match the writes in _onSerialize.
    if (version <= 1) {
        if (!file.readBoolAsChar(d.displaySwitchA) || !file.readBoolAsChar(d.displaySwitchB)) {
            return false;
        }
    } else {
        if (!file.readUInt8(d.displayMeshCurves) ||
            !file.readBoolsAsChar(d.displaySwitchA, d.displaySwitchB, d.displaySwitchC, d.displaySwitchD,
                                  d.displaySwitchE)) {
            return false;
        }
        if (version >= 3 && !file.readFloat(d.displayValue)) {
            return false;
        }
    }
    displayOptions = d;
    return true;
}
