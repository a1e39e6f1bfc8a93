/*
 * Turns engine scene objects into FBX nodes and engine meshes into FBX geometry with its layers.
 * CreateFbxSceneRec walks the objects and, for one with a mesh, has the geometry created, filled
 * by Convert_KRMesh_2_FbxMesh and attached to a new node. The conversion writes points, polygons
 * and edges first, then the optional layers, each of which checks that its map fits the mesh. The
 * largest material id it reports decides how many materials the node gets, so ids and materials
 * must follow the same numbering rule. The remaining functions find a mesh node or a writer
 * format.
 */
#include "framework3d/io/fbx/KRFbxIO.h"

#include "framework/core/KRStringServer.h"
#include "framework/math/KRColorServer.h"
#include "framework/math/KRMatrixCode.h"
#include "framework3d/io/fbx/KRFbxElement.h"
#include "framework3d/io/fbx/KRFbxManager.h"
#include "framework3d/io/fbx/KRFbxMesh.h"
#include "framework3d/io/fbx/KRFbxNode.h"
#include "framework3d/io/fbx/KRFbxScene.h"
#include "framework3d/io/fbx/KRFbxSurfaceMaterial.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMapServer.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/scene/KRBasicMaterial.h"
#include "framework3d/scene/KRCameraSO.h"
#include "framework3d/scene/KRGroupSO.h"
#include "framework3d/scene/KRLightSO.h"
#include "framework3d/scene/KRScene.h"

#include <algorithm>

namespace {

// Pi / 180; dividing radians by it gives degrees.
constexpr double kDegreesToRadians = 0.017453292519943295;

using Layer = KRFbxLayerElement;

// The one test of whether ids keep their values. The id writer and the material table lookup both
// rely on it, so that a table entry is used only where its index is still the id in the file. An
// empty array passes.
bool areWrittenAsTheyAre(const KRArray<int>& materialIds) {
    return std::all_of(materialIds.begin(), materialIds.end(),
                       [](int id) { return id >= 0 && id <= kMaxWrittenMaterialId; });
}

// The mesh's material table when its ids name it in the file, else null.
const KRArray<KRCountedPtr<KRMaterial>>* writtenMaterialTable(const KRMesh* mesh) {
    if (!mesh) {
        return nullptr;
    }
    const KRArray<int>* ids = mesh->getMeshMaps().getMapArray<int>(KRMeshMaps::s_materialIdsMapId);
    // After a renumbering, id 0 could mean any entry of the table, so the table is withheld and
    // the materials are generated instead.
    return ids && areWrittenAsTheyAre(*ids) ? &mesh->getMeshMaps().getMeshMaterials() : nullptr;
}

// Leaves maxMaterialId as it came when the map is missing or does not have one id per face; with
// the -1 set by the conversion, the node then gets no materials.
void writeMaterialIds(KRFbxMesh& fbxMesh, const KRMesh& mesh, int& maxMaterialId) {
    const KRArray<int>* ids = mesh.getMeshMaps().getMapArray<int>(KRMeshMaps::s_materialIdsMapId);
    if (!ids || ids->size() != mesh.getNumFaces()) {
        return;
    }
    KRArray<int> written(*ids);
    if (!areWrittenAsTheyAre(written)) {
        // Each id becomes its rank among the distinct ones. For -1, 7, 7, 5000 the distinct ids
        // are -1, 7, 5000 and the written ones 0, 1, 1, 2. The sort must come first: unique drops
        // only adjacent duplicates, and lower_bound searches a sorted range.
        KRArray<int> distinct(written);
        std::sort(distinct.begin(), distinct.end());
        distinct.resize(std::unique(distinct.begin(), distinct.end()) - distinct.begin());
        for (int& id : written) {
            id = static_cast<int>(std::lower_bound(distinct.begin(), distinct.end(), id) - distinct.begin());
        }
    }
    for (const int id : written) {
        maxMaterialId = std::max(maxMaterialId, id);
    }
    fbxMesh.addLayerElement("LayerElementMaterial", 0, "", Layer::kByPolygon, Layer::kIndexToDirect, "",
                            KRFbxProperty(), "Materials", KRFbxProperty::makeIntArray(written));
}

void writePolygroups(KRFbxMesh& fbxMesh, const KRMesh& mesh) {
    const KRArray<int>* groups = mesh.getMeshMaps().getMapArray<int>(KRMeshMaps::s_polygroupMapId);
    // A single group says nothing about the mesh, so the layer is written only from two groups on.
    // The ids go out unchanged, without renumbering.
    if (!groups || groups->size() != mesh.getNumFaces() || !mesh.getMeshMaps().hasAtLeast2Polygroups()) {
        return;
    }
    fbxMesh.addLayerElement("LayerElementPolygonGroup", 0, "", Layer::kByPolygon, Layer::kIndex, "", KRFbxProperty(),
                            "PolygonGroup", KRFbxProperty::makeIntArray(*groups));
}

// Keeps the cache's sharing: each normal is stored once as three doubles, and the indices pick one
// per polygon corner. Normal i starts at value 3 * i, so index 2 refers to values 6 to 8.
void writeNormals(KRFbxMesh& fbxMesh, const KRMesh& mesh) {
    const KRMeshNormalsCache* cache = mesh.getNormalsCache(false);
    const KRArray<KRVec3f>& normals = cache->getNormals();
    const KRArray<int>& indices = cache->getNormalIndices();
    if (indices.empty()) {
        return;
    }
    KRArray<double> values(normals.size() * 3);
    for (long long i = 0; i < normals.size(); ++i) {
        values[3 * i] = normals[i].x;
        values[3 * i + 1] = normals[i].y;
        values[3 * i + 2] = normals[i].z;
    }
    fbxMesh.addLayerElement("LayerElementNormal", 0, "", Layer::kByPolygonVertex, Layer::kIndexToDirect, "Normals",
                            KRFbxProperty::makeDoubleArray(values), "NormalsIndex",
                            KRFbxProperty::makeIntArray(indices));
}

void writeColors(KRFbxMesh& fbxMesh, const KRMesh& mesh) {
    const KRMeshMaps& maps = mesh.getMeshMaps();
    // The same map may hold colours with or without alpha, so both types are asked for; the
    // three-channel one is tried first.
    const KRArray<KRColor3ub>* rgb = maps.getMapArray<KRColor3ub>(KRMeshMaps::s_polypaintMapId);
    const KRArray<KRColor4ub>* rgba = maps.getMapArray<KRColor4ub>(KRMeshMaps::s_polypaintMapId);
    if (!rgb && !rgba) {
        return;
    }
    const long long vertices = mesh.getNumVertices();
    KRArray<double> values;
    if (rgb && rgb->size() == vertices) {
        for (const KRColor3ub& c : *rgb) {
            // Bytes are scaled to the range 0 to 1, so 255 gives 1 and 51 gives 0.2. There are
            // always four values per vertex, and colours without alpha are written opaque. As the
            // layer is direct by control point, the values must stay in vertex order.
            values.push_back(c.r / 255.0f);
            values.push_back(c.g / 255.0f);
            values.push_back(c.b / 255.0f);
            values.push_back(1.0);
        }
    } else if (rgba && rgba->size() == vertices) {
        for (const KRColor4ub& c : *rgba) {
            values.push_back(c.r / 255.0f);
            values.push_back(c.g / 255.0f);
            values.push_back(c.b / 255.0f);
            values.push_back(c.a / 255.0f);
        }
    }
    fbxMesh.addLayerElement("LayerElementColor", 0, "", Layer::kByControlPoint, Layer::kDirect, "Colors",
                            KRFbxProperty::makeDoubleArray(values), "", KRFbxProperty());
}

// The edges across which the smoothing groups do not smooth; empty without
// smoothing groups.
KRBoolArray shadingBreaksOf(const KRMesh& mesh) {
    // Indexed by the engine's edges, not by those of the FBX mesh. The result may be empty, so a
    // reader has to check an index against its size first.
    KRBoolArray breaks;
    const KRArray<unsigned int>* groups =
        mesh.getMeshMaps().getMapArray<unsigned int>(KRMeshMaps::s_smoothingGroupsMapId);
    if (groups && groups->size() == mesh.getNumFaces()) {
        KRMeshMapServer::buildShadingBreaksFromSmoothingGroups(breaks, *groups, mesh);
    }
    return breaks;
}

// Some face of the smoothing groups is not smoothed (mask 0).
bool hasFlatFaces(const KRMesh& mesh) {
    const KRArray<unsigned int>* groups =
        mesh.getMeshMaps().getMapArray<unsigned int>(KRMeshMaps::s_smoothingGroupsMapId);
    return groups && groups->size() == mesh.getNumFaces() &&
           std::find(groups->begin(), groups->end(), 0u) != groups->end();
}

// Hard edges are written per edge, the smoothing groups' breaks with them.
// Readers that take per-edge smoothing shade every face smooth but for its
// sharp edges, so a mesh with flat faces has its smoothing groups written
// per face instead: only they make a face flat.
void writeSmoothing(KRFbxMesh& fbxMesh, const KRMesh& mesh) {
    KRBoolArray converted;
    const KRBoolArray* hard = mesh.getMeshMaps().getHardEdges_AsEdge(converted);
    if (hard && !hasFlatFaces(mesh)) {
        const KRBoolArray breaks = shadingBreaksOf(mesh);
        const KRMeshTopoCache* cache = mesh.getTopoCache(true);
        // The search below goes from vertices to edges through this table, so it is filled here
        // when the cache has edges but the table is still empty.
        if (cache->v2e.getNumBlocs() == 0 && !cache->edges.empty()) {
            KRMeshTopoCache::build_v2e(cache->v2e, mesh.getNumVertices(), cache->edges);
        }
        // Every edge starts as smooth (1), and an edge skipped below or unknown to the engine's
        // mesh stays so.
        KRArray<int> values(fbxMesh.getMeshEdgeCount(), 1);
        for (int e = 0; e < fbxMesh.getMeshEdgeCount(); ++e) {
            int a = -1;
            int b = -1;
            fbxMesh.getMeshEdgeVertices(e, a, b);
            if (a < 0 || b < 0 || a == b) {
                continue;
            }
            // The FBX mesh numbers its edges on its own, so an edge is matched to the engine's by
            // its two vertices and not by its index. The hard edges and the breaks are then read
            // with the engine's index, each within its own size.
            const int edge = KRMeshTopoCache::findEdgeFrom2Vertices(a, b, cache->edges, cache->v2e);
            const bool sharp = edge >= 0 && ((edge < hard->size() && hard->getBit(edge)) ||
                                             (edge < breaks.size() && breaks.getBit(edge)));
            values[e] = sharp ? 0 : 1;
        }
        fbxMesh.addLayerElement("LayerElementSmoothing", 0, "", Layer::kByEdge, Layer::kDirect, "Smoothing",
                                KRFbxProperty::makeIntArray(values), "", KRFbxProperty());
        return;
    }
    // Reached without hard edges or with some flat face. The masks are written per face, bit for
    // bit: a mask using the highest bit appears as a negative integer, and 0 remains the mark of a
    // flat face.
    const KRArray<unsigned int>* groups =
        mesh.getMeshMaps().getMapArray<unsigned int>(KRMeshMaps::s_smoothingGroupsMapId);
    if (!groups || groups->size() != mesh.getNumFaces()) {
        return;
    }
    KRArray<int> values(groups->size());
    for (long long f = 0; f < groups->size(); ++f) {
        values[f] = static_cast<int>((*groups)[f]);
    }
    fbxMesh.addLayerElement("LayerElementSmoothing", 0, "", Layer::kByPolygon, Layer::kDirect, "Smoothing",
                            KRFbxProperty::makeIntArray(values), "", KRFbxProperty());
}

void writeVisibility(KRFbxMesh& fbxMesh, const KRMesh& mesh) {
    const KRBoolArray* visible = mesh.getMeshMaps().getVisibility();
    if (!visible || visible->size() != mesh.getNumFaces()) {
        return;
    }
    // The bits are unpacked to one byte per face, 1 for a visible face and 0 for a hidden one.
    KRArray<unsigned char> values(visible->size());
    for (long long f = 0; f < visible->size(); ++f) {
        values[f] = visible->getBit(f) ? 1 : 0;
    }
    fbxMesh.addLayerElement("LayerElementVisibility", 0, "", Layer::kByPolygon, Layer::kDirect, "Visibility",
                            KRFbxProperty::makeBoolArray(values), "", KRFbxProperty());
}

void writeUVSets(KRFbxMesh& fbxMesh, const KRMesh& mesh) {
    // Counts the sets written, not the sets seen, so that a skipped set leaves no gap in the layer
    // numbers: if the second of three sets is unusable, the first and third become layers 0 and 1.
    int layer = 0;
    for (int i = 0; i < mesh.getNumUVSets(); ++i) {
        const KRMeshUVs* uvs = mesh.getUVs(i, false);
        if (!uvs || uvs->getCornerIndices().size() != mesh.getNumCorners() || mesh.getNumCorners() == 0) {
            continue;
        }
        const KRArray<KRVec2f>& coords = uvs->getUVCoords();
        // Coordinates are stored once as pairs and shared through the corner indices, so corners
        // that share a UV in the engine still share it in the file and the seams are kept.
        KRArray<double> values(coords.size() * 2);
        for (long long k = 0; k < coords.size(); ++k) {
            values[2 * k] = coords[k].x;
            values[2 * k + 1] = coords[k].y;
        }
        fbxMesh.addLayerElement("LayerElementUV", layer++, KRStringServer::toAscii(uvs->getUVSetName()),
                                Layer::kByPolygonVertex, Layer::kIndexToDirect, "UV",
                                KRFbxProperty::makeDoubleArray(values), "UVIndex",
                                KRFbxProperty::makeIntArray(uvs->getCornerIndices()));
    }
}

KRFbxNode* addMeshNode(KRFbxScene& fbxScene, KRFbxNode* parent, const std::string& name, const KRMesh& mesh,
                       const KRIOFormat::FileExportOptions& options) {
    KRFbxNode* node = fbxScene.createNode(name, "Mesh", parent);
    // The geometry takes its node's name, as programs name a mesh's data
    // after its object.
    KRFbxMesh* fbxMesh = createFbxMesh(fbxScene, name);
    int maxMaterialId = -1;
    Convert_KRMesh_2_FbxMesh(*fbxMesh, mesh, maxMaterialId, options);
    node->setNodeAttribute(*fbxMesh);
    // Ids start at 0, so the largest one plus 1 is the number of slots needed: ids 0 and 3 give
    // four materials, with slots 1 and 2 filled although no face uses them. Passing the mesh lets
    // its own materials supply names and colours.
    if (maxMaterialId >= 0) {
        _AddMaterials_toNode(0, maxMaterialId + 1, fbxScene, *node, &mesh);
    }
    return node;
}

// Creates the element with the values common to lights and cameras, then fetches the scene's
// object for it by the id held in the element's first property. The caller still has to attach it
// to a node.
KRFbxObject* addNodeAttribute(KRFbxScene& fbxScene, const char* subClass) {
    KRFbxElement* element = fbxScene.createObjectElement("NodeAttribute", "light", subClass);
    element->addChild("Properties70");
    element->addValue("TypeFlags", KRFbxProperty::makeString(subClass));
    element->addValue("GeometryVersion", KRFbxProperty::makeInt32(124));
    return fbxScene.getObject(element->prop(0).asInt64());
}

}  // namespace

void writeFirstMaterialForAll(KRFbxMesh& fbxMesh) {
    // With one mapping for the whole mesh, a single index 0 serves however many polygons there
    // are.
    fbxMesh.addLayerElement("LayerElementMaterial", 0, "", Layer::kAllSame, Layer::kIndexToDirect, "", KRFbxProperty(),
                            "Materials", KRFbxProperty::makeIntArray(KRArray<int>{0}));
}

// The geometry is not attached to any node yet; that is left to the caller. The cast yields null
// if the scene's object for the new element is not a mesh.
KRFbxMesh* createFbxMesh(KRFbxScene& scene, const std::string& name) {
    KRFbxElement* element = scene.createObjectElement("Geometry", name, "Mesh");
    element->addChild("Properties70");
    element->addValue("GeometryVersion", KRFbxProperty::makeInt32(124));
    return dynamic_cast<KRFbxMesh*>(scene.getObject(element->prop(0).asInt64()));
}

void Convert_KRMesh_2_FbxMesh(KRFbxMesh& fbxMesh, const KRMesh& mesh, int& maxMaterialId,
                              const KRIOFormat::FileExportOptions& options) {
    // Reset here so that the caller reads -1, meaning no materials, when the option is off or the
    // id writer returns early.
    maxMaterialId = -1;
    fbxMesh.reset();
    const long long vertices = mesh.getNumVertices();
    KRArray<double> points(vertices * 3);
    for (long long v = 0; v < vertices; ++v) {
        KRVec3f p;
        mesh.getVertexPos(p, static_cast<int>(v));
        points[3 * v] = p.x;
        points[3 * v + 1] = p.y;
        points[3 * v + 2] = p.z;
    }
    fbxMesh.setControlPoints(points);
    const int faces = mesh.getNumFaces();
    // Holds one entry more than there are faces, so that face f has the corners from starts[f] up
    // to but not including starts[f + 1]. A triangle followed by a quad gives 0, 3, 7.
    KRArray<int> starts(faces + 1);
    starts[0] = 0;
    for (int f = 0; f < faces; ++f) {
        starts[f + 1] = mesh.getFaceEnd(f);
    }
    fbxMesh.setPolygons(starts, mesh.getCornerIndices());
    // Has to follow the polygons and precede writeSmoothing, which writes one value for each edge
    // of the FBX mesh.
    fbxMesh.writeEdges();
    if (options.exportMatIds) {
        writeMaterialIds(fbxMesh, mesh, maxMaterialId);
    }
    if (options.exportPolygonGroups) {
        writePolygroups(fbxMesh, mesh);
    }
    if (options.exportNormals) {
        writeNormals(fbxMesh, mesh);
    }
    if (options.exportVtxColors) {
        writeColors(fbxMesh, mesh);
    }
    if (options.exportSmoothing) {
        writeSmoothing(fbxMesh, mesh);
    }
    if (options.exportVisibility) {
        writeVisibility(fbxMesh, mesh);
    }
    if (options.exportUVs) {
        writeUVSets(fbxMesh, mesh);
    }
}

// The count is an end index, not a number to add: first 2 and count 5 create materials 2, 3 and 4.
// They are added in increasing order, because the ids of the polygons refer to positions in the
// node's material list.
void _AddMaterials_toNode(int first, int count, KRFbxScene& scene, KRFbxNode& node, const KRMesh* mesh) {
    if (first >= count) {
        return;
    }
    KRArray<KRColor4ub> colors;
    // Generated for the whole range from 0 even when first is larger, since the loop reads the
    // colours by material index.
    KRColorServer::genCyclicColors(colors, count);
    const KRArray<KRCountedPtr<KRMaterial>>* table = writtenMaterialTable(mesh);
    for (int i = first; i < count; ++i) {
        // Null without a table, past its end, or for an entry that is not a KRBasicMaterial. Name
        // and colour fall back separately: an unnamed material at index 3 is called "Mat3" but
        // keeps its own diffuse colour.
        const KRBasicMaterial* source =
            table && i < table->size() ? dynamic_cast<const KRBasicMaterial*>((*table)[i].get()) : nullptr;
        const std::string name =
            source && !source->name.empty() ? source->name.toUtf8() : KRStringC::SPrintf("Mat%d", i);
        KRFbxElement* element = scene.createObjectElement("Material", name, "");
        element->addValue("Version", KRFbxProperty::makeInt32(102));
        element->addValue("ShadingModel", KRFbxProperty::makeString("phong"));
        element->addValue("MultiLayer", KRFbxProperty::makeInt32(0));
        element->addChild("Properties70");
        KRFbxSurfaceMaterial* material =
            dynamic_cast<KRFbxSurfaceMaterial*>(scene.getObject(element->prop(0).asInt64()));
        const KRColor4ub& c = colors[i];
        const KRColor3f diffuse = source ? source->getColor(KRBasicMaterial::kDiffuseColor)
                                         : KRColor3f(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f);
        material->setVector("DiffuseColor", KRVec3d(diffuse.r, diffuse.g, diffuse.b), "Color", "", "A");
        node.addMaterial(*material);
    }
}

void setFbxLocalTransform(KRFbxNode& node, const KRMatrix4d& placement) {
    KRVec3d t(placement.m[12], placement.m[13], placement.m[14]);
    KRMatrix4d r;
    KRVec3d s;
    placement.getTRSDecomp(t, r, s);
    double angles[3] = {0.0, 0.0, 0.0};
    KRMatrixCode::matrixToEuler(angles, r.m);
    // The decomposition's rotation comes as angles in radians while the node takes degrees: an
    // angle of 1.5708 becomes 90.
    const KRVec3d degrees(angles[0] / kDegreesToRadians, angles[1] / kDegreesToRadians, angles[2] / kDegreesToRadians);
    node.setLocalTransform(t, degrees, s, 0);
}

// Goes depth first, a parent's node being made before those of its children, which need it as
// their parent. An object with a mesh is treated as a mesh whatever its class; the class decides
// only for the others. The counters in data are shared by the whole walk and advance only for
// unnamed objects, separately for each kind, so the first unnamed mesh is "Mesh0" however many
// named ones precede it.
void CreateFbxSceneRec(KRFbxScene& fbxScene, KRFbxNode* parent, KRScene& scene, KRSceneObject& object,
                       CreateFbxSceneRecData& data, const KRIOFormat::FileExportOptions& options) {
    std::string name = object.getUserName().toUtf8();
    KRFbxNode* node = nullptr;
    if (const KRMesh* mesh = scene.getMeshFromSO(&object, 1, -1)) {
        if (name.empty()) {
            name = KRStringC::SPrintf("Mesh%u", data.meshes++);
        }
        node = addMeshNode(fbxScene, parent, name, *mesh, options);
    } else if (const KRLightSO* light = dynamic_cast<const KRLightSO*>(&object)) {
        if (name.empty()) {
            name = KRStringC::SPrintf("Light%u", data.lights++);
        }
        node = fbxScene.createNode(name, "Light", parent);
        KRFbxObject* attribute = addNodeAttribute(fbxScene, "Light");
        const int kind = light->light.kind;
        // Kinds 1, 2 and 3 become types 1, 0 and 2. Any other kind gives -1, and the light is then
        // written without a LightType.
        const int type = kind == 1 ? 1 : (kind == 2 ? 0 : (kind == 3 ? 2 : -1));
        if (type >= 0) {
            attribute->setInt("LightType", type, "enum", "", "");
        }
        node->setNodeAttribute(*attribute);
    } else if (dynamic_cast<const KRCameraSO*>(&object)) {
        if (name.empty()) {
            name = KRStringC::SPrintf("Camera%u", data.cameras++);
        }
        node = fbxScene.createNode(name, "Camera", parent);
        node->setNodeAttribute(*addNodeAttribute(fbxScene, "Camera"));
    } else if (dynamic_cast<const KRGroupSO*>(&object)) {
        if (name.empty()) {
            name = KRStringC::SPrintf("Group%u", data.groups++);
        }
        node = fbxScene.createNode(name, "Null", parent);
    }
    // An object of no handled kind gets no node, and the walk does not go on to its children.
    if (!node) {
        return;
    }
    node->setVisibility(object.isVisible());
    // The object's matrix is passed on without multiplying in those of its parents, as the FBX
    // nodes are nested in the same way as the objects.
    setFbxLocalTransform(*node, object.getPlacementMatrix());
    for (int i = 0; i < object.getNumChildren(); ++i) {
        CreateFbxSceneRec(fbxScene, node, scene, *object.getChild(i), data, options);
    }
}

// Tests a node before its children and takes the children in order, so a mesh on a parent wins
// over those below it. A null node means the whole scene: the search is then started from each of
// its nodes in turn until one succeeds.
KRFbxNode* FindFirstMeshNodeInFbxSceneRec(KRFbxScene& scene, KRFbxNode* node) {
    if (node) {
        if (node->getMesh()) {
            return node;
        }
        for (int i = 0; i < node->getChildCount(); ++i) {
            if (KRFbxNode* found = FindFirstMeshNodeInFbxSceneRec(scene, node->getChild(i))) {
                return found;
            }
        }
        return nullptr;
    }
    for (int i = 0; i < scene.getNodeCount(); ++i) {
        if (KRFbxNode* found = FindFirstMeshNodeInFbxSceneRec(scene, scene.getNode(i))) {
            return found;
        }
    }
    return nullptr;
}

// Returns the first FBX writer whose description contains the wanted form and, unless it is empty,
// the filter text; both comparisons respect case. When none matches, the native writer is
// returned, whatever form was asked for.
int findFileFormat(const KRFbxManager& manager, bool binary, const std::string& filter) {
    for (int i = 0; i < manager.getWriterFormatCount(); ++i) {
        if (!manager.writerIsFBX(i)) {
            continue;
        }
        const std::string description = manager.getWriterFormatDescription(i);
        const bool form = description.find(binary ? "binary" : "ascii") != std::string::npos;
        if (form && (filter.empty() || description.find(filter) != std::string::npos)) {
            return i;
        }
    }
    return manager.getNativeWriterFormat();
}
