/*
 * Builds engine scene objects from an FBX node tree. CreateKRNodeRec walks the nodes depth first,
 * turns mesh and curve attributes into shapes, and hangs a node's children under the last object
 * made for it. Materials come through buildNodeMaterials, which makes one engine material per FBX
 * material and reuses it for later nodes. The lists in KRFbxIO_InternalData work in pairs,
 * createdObjects with createdNodes and materials with fbxMaterials, and index k must mean the same
 * source in both lists of a pair. importSelectionSets finds its meshes through the first pair, so
 * it must run after the tree has been built. A failure returns false with a message.
 */
#include "framework3d/io/fbx/KRFbxIO.h"

#include "framework/core/KRDiskServer.h"
#include "framework/core/KRStringServer.h"
#include "framework/math/KRMatrixCode.h"
#include "framework3d/io/KRMeshInputChecker.h"
#include "framework3d/io/fbx/KRFbxCurve.h"
#include "framework3d/io/fbx/KRFbxIO_InternalData.h"
#include "framework3d/io/fbx/KRFbxMesh.h"
#include "framework3d/io/fbx/KRFbxNode.h"
#include "framework3d/io/fbx/KRFbxScene.h"
#include "framework3d/io/fbx/KRFbxSelectionSet.h"
#include "framework3d/io/fbx/KRFbxSurfaceMaterial.h"
#include "framework3d/io/fbx/KRFbxTexture.h"
#include "framework3d/io/fbx/KRIOFormat_Fbx.h"
#include "framework3d/maps/KRMeshSelections.h"
#include "framework3d/maps/KRSelection.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "framework3d/mesh/KRPolyline.h"
#include "framework3d/scene/KR3DShapeSO.h"
#include "framework3d/scene/KRBasicMaterial.h"
#include "framework3d/scene/KRGroupSO.h"
#include "framework3d/scene/KRMaterialMgr.h"
#include "framework3d/scene/KRScene.h"
#include "framework3d/scene/KRTexture.h"

namespace {

// Used for NURBS curves only; line curves bring their own points.
constexpr int kCurveStepsPerSpan = 16;

// The channel's bytes and the colour itself, which writers give back with
// its bits.
void setColor(KRBasicMaterial& material, KRColor4ub& color, KRBasicMaterial::ColorChannel channel,
              const KRVec3d& value) {
    // The bytes and the float colour below are set from the same value, so the rounded and the
    // unrounded form agree.
    color.r = fbxChannelToByte(value.x);
    color.g = fbxChannelToByte(value.y);
    color.b = fbxChannelToByte(value.z);
    material.keepStatedColor(
        channel, KRColor3f(static_cast<float>(value.x), static_cast<float>(value.y), static_cast<float>(value.z)));
}

// The file of the channel's first file texture, named after its last
// named texture; null without a file texture.
KRTexture* collectTexture(const KRFbxSurfaceMaterial& material, const std::string& channel,
                          const KRFbxIO_InternalData& data, const KRIOFormat::FileImportOptions& options) {
    std::vector<KRFbxTexture*> visited;
    bool layered = false;
    for (KRFbxTexture* texture : material.getTextures(channel)) {
        if (texture->isLayered()) {
            layered = true;
            for (KRFbxTexture* layer : texture->getLayers()) {
                visited.push_back(layer);
            }
        }
    }
    // One layered texture on the channel is enough to ignore the plain textures beside it; only
    // the layers are visited then.
    if (!layered) {
        visited = material.getTextures(channel);
    }
    KRTexture* made = nullptr;
    for (KRFbxTexture* texture : visited) {
        // Only the first file texture makes an object. Names met before it are dropped, as there
        // is nothing to name yet, while each later non-empty name replaces the previous one: a
        // file texture "b" followed by a texture "c" gives b's file under the name "c".
        if (texture->isFileTexture() && !made) {
            made = new KRTexture();
            made->setFilename(solveTextureFilename(*texture, data, options), true, false);
        }
        if (made && !texture->getName().empty()) {
            made->setTexName(KRStringServer::fromNonUnicode(KRStringC(texture->getName())));
        }
    }
    return made;
}

// What the material states that a material file of another format writes
// again (MTL's "Ns" and "Ke"), only where the FBX states it.
void keepStatedValues(const KRFbxSurfaceMaterial& source, KRBasicMaterial& material) {
    // getFactor answers with a default, so its result alone cannot tell a stated 0 from an absent
    // property. The presence is tested first for that reason, and the emissive colour below is
    // handled the same way.
    if (source.isPhong() && (source.findProperty("ShininessExponent") || source.findProperty("Shininess"))) {
        material.specularExponent = static_cast<float>(source.getFactor("Shininess", 0.0));
    }
    if (source.findProperty("EmissiveColor") || source.findProperty("Emissive")) {
        const KRVec3d emissive = source.getColor("Emissive", KRVec3d(0, 0, 0));
        // An absent factor counts as 1. A colour of (1, 0.5, 0) with a factor of 0.5 is kept as
        // (0.5, 0.25, 0).
        const double factor = source.getFactor("EmissiveFactor", 1.0);
        material.emissiveColor =
            KRColor3f(static_cast<float>(emissive.x * factor), static_cast<float>(emissive.y * factor),
                      static_cast<float>(emissive.z * factor));
    }
}

// Makes an engine material from one FBX material. Diffuse and ambient are read for every source,
// specular, shininess and reflection only for a Phong one. The caller has to register the result
// in both material lists, or the next node using the same source would get a second copy.
KRBasicMaterial* makeMaterial(const KRFbxSurfaceMaterial& source, const KRFbxIO_InternalData& data,
                              const KRIOFormat::FileImportOptions& options) {
    KRBasicMaterial* material = new KRBasicMaterial();
    // The id is built from the FBX object's unique ID and not from its name, so materials that
    // share a name still get different ids.
    material->id = KRStringC::SPrintf("fbxmat#%lld", source.getUniqueID());
    material->name = KRStringServer::fromNonUnicode(KRStringC(source.getName()));
    material->diffuseColor.r = material->diffuseColor.g = material->diffuseColor.b = 210;
    // White remains only when the source is not Phong; otherwise the scaled specular colour below
    // overwrites it.
    material->specularColor.r = material->specularColor.g = material->specularColor.b = 255;
    setColor(*material, material->diffuseColor, KRBasicMaterial::kDiffuseColor,
             source.getColor("Diffuse", KRVec3d(0.8, 0.8, 0.8)));
    setColor(*material, material->ambientColor, KRBasicMaterial::kAmbientColor,
             source.getColor("Ambient", KRVec3d(0.2, 0.2, 0.2)));
    if (source.isPhong()) {
        // The specular colour is the one its factor scales (what formats
        // with one specular colour, as MTL's "Ks", hold): Blender writes its
        // base colour there with a factor of a quarter.
        const double factor = source.getFactor("SpecularFactor", 1.0);
        // A stated 0.8 with a factor of 0.25 becomes 0.2 in each channel.
        const KRVec3d specular = source.getColor("Specular", KRVec3d(0.2, 0.2, 0.2));
        setColor(*material, material->specularColor, KRBasicMaterial::kSpecularColor,
                 KRVec3d(specular.x * factor, specular.y * factor, specular.z * factor));
        const float shininess = static_cast<float>(source.getFactor("Shininess", 20.0));
        material->specularShininess = shininess;
        material->shininess = shininess;
        material->reflectionFactor = static_cast<float>(source.getFactor("ReflectionFactor", 1.0));
    }
    keepStatedValues(source, *material);
    // Pairs each FBX channel name with the material slot it fills. A channel without a file
    // texture leaves its slot as the constructor set it.
    const std::pair<const char*, KRTextureUse*> channels[] = {
        {"Diffuse", &material->diffuseTex},     {"Bump", &material->bumpMapTex},
        {"NormalMap", &material->normalMapTex}, {"Specular", &material->specularTex},
        {"Shininess", &material->shininessTex}, {"ReflectionFactor", &material->reflectionTex}};
    for (const auto& channel : channels) {
        if (KRTexture* texture = collectTexture(source, channel.first, data, options)) {
            // The outcome of the load is not looked at: the texture is attached to its slot either
            // way.
            texture->loadIfNotLoaded();
            channel.second->texture = texture;
        }
    }
    return material;
}

// Wraps a shape in a scene object under parent. The shape's content is handed over by a swap, so
// callers must not count on their local shape afterwards. Object and node are appended together,
// which keeps the two lists in step for importSelectionSets; a node with two shapes therefore
// appears twice.
KR3DShapeSO* addShape(KR3DShape& shape, KRFbxNode& node, KRSceneObject* parent, KRFbxIO_InternalData& data) {
    KR3DShapeSO* object = new KR3DShapeSO();
    object->swap3DShape(&shape, -1);
    data.createdObjects.push_back(object);
    data.createdNodes.push_back(&node);
    parent->addChild(object);
    return object;
}

// Combines the node's global transform with its geometric transform, which in FBX places the
// node's own geometry and is not inherited by child nodes. That is why it is applied to points
// here and not passed down the tree.
KRMatrix4d globalPointTransform(const KRFbxNode& node) {
    KRMatrix4d global;
    KRMatrixCode::multAffineMatrices(global.m, node.evaluateGlobalTransform().m, node.evaluateGeometricTransform().m);
    return global;
}

// Returns null when the curve cannot be read. CreateKRNodeRec does not treat that as an error: the
// node simply gets no object from this attribute.
KRSceneObject* addCurve(KRFbxCurve& curve, KRFbxNode& node, KRSceneObject* parent, KRFbxIO_InternalData& data) {
    KRArray<double> points;
    const bool read = curve.isNurbs() ? curve.tessellate(kCurveStepsPerSpan, points) : curve.getLinePoints(points);
    if (!read) {
        return nullptr;
    }
    // In local space the points stay as read and CreateKRNodeRec gives the object a placement;
    // otherwise they are moved to global space here.
    const bool local = data.owner->localSpace;
    const KRMatrix4d global = globalPointTransform(node);
    KRPolyline line;
    // The bound drops an incomplete last triple: 7 values give two points.
    for (long long i = 0; i + 2 < points.size(); i += 3) {
        double p[3] = {points[i], points[i + 1], points[i + 2]};
        if (!local) {
            // The result goes to a separate array so that p stays whole as input until the product
            // is finished.
            double out[3];
            KRMatrixCode::multAffineMatrixVec3d(out, global.m, p);
            p[0] = out[0];
            p[1] = out[1];
            p[2] = out[2];
        }
        line.points.push_back(KRVec3f(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])));
    }
    return addShape(line, node, parent, data);
}

}  // namespace

// With importTex on and a relative name present, the name is resolved against the folder of the
// imported file, so data.fileFolder must be set beforehand. Otherwise the name the FBX file states
// is returned unchanged. Whether the file exists is not tested here.
KRStringW solveTextureFilename(const KRFbxTexture& texture, const KRFbxIO_InternalData& data,
                               const KRIOFormat::FileImportOptions& options) {
    const std::string relative = texture.getRelativeFileName();
    if (options.importTex && !relative.empty()) {
        return KRDiskServer::cleanPath(
            KRDiskServer::concatPathAndFileName(data.fileFolder, KRStringServer::fromNonUnicode(KRStringC(relative))));
    }
    return KRStringServer::fromNonUnicode(KRStringC(texture.getFileName()));
}

// Fills out with one engine material per FBX material of the node, in the node's order and with
// repeats kept, so positions in out match positions in node.getMaterials().
void buildNodeMaterials(KRFbxNode& node, KRFbxIO_InternalData& data, const KRIOFormat::FileImportOptions& options,
                        KRArray<KRBasicMaterial*>& out) {
    out.clear();
    for (KRFbxSurfaceMaterial* source : node.getMaterials()) {
        KRBasicMaterial* material = nullptr;
        // Linear search by pointer, which ends at the first match because material is then no
        // longer null.
        for (long long k = 0; k < data.fbxMaterials.size() && !material; ++k) {
            material = data.fbxMaterials[k] == source ? data.materials[k] : nullptr;
        }
        if (!material) {
            material = makeMaterial(*source, data, options);
            if (KRMaterialMgr* manager = KRMaterialMgr::getMgr()) {
                manager->addMaterial(material);
            }
            // Both lists grow together, with or without a material manager, as the lookup above
            // reads them by the same index.
            data.materials.push_back(material);
            data.fbxMaterials.push_back(source);
        }
        out.push_back(material);
    }
}

// Builds the objects for one node, then recurses into its children. Returns false only on a
// failure, which stops the whole walk; objects already added to the scene stay there.
bool CreateKRNodeRec(KRFbxNode& node, KRSceneObject* parent, KRScene& scene, KRFbxIO_InternalData& data,
                     const KRIOFormat::FileImportOptions& options, std::string& message) {
    const bool visible = node.getVisibility();
    // The object that stands for the node: it takes the node's name and visibility and becomes the
    // parent of the children.
    KRSceneObject* last = nullptr;
    for (int i = 0; i < node.getNodeAttributeCount(); ++i) {
        KRFbxObject* attribute = node.getNodeAttributeByIndex(i);
        if (KRFbxMesh* fbxMesh = dynamic_cast<KRFbxMesh*>(attribute)) {
            KRArray<KRBasicMaterial*> materials;
            buildNodeMaterials(node, data, options, materials);
            KRMesh mesh;
            const int result = createKRMeshFromFbx(*fbxMesh, node, data, options, materials, mesh, message);
            // Result 2 fails the import, and the node's name is put before the message. Result 1
            // ends only this node: no object and no children are made for it, and the caller goes
            // on with its siblings.
            if (result == 2) {
                message = "node \"" + node.getName() + "\": " + message;
                return false;
            }
            if (result == 1) {
                return true;
            }
            KR3DShapeSO* object = addShape(mesh, node, parent, data);
            if (!materials.empty()) {
                // The object as a whole takes the last of the node's materials.
                object->material = materials.back();
            }
            last = object;
        } else if (KRFbxCurve* curve = dynamic_cast<KRFbxCurve*>(attribute)) {
            if (KRSceneObject* object = addCurve(*curve, node, parent, data)) {
                last = object;
            }
        }
    }
    const KRStringW name = KRStringServer::fromNonUnicode(KRStringC(node.getName()));
    if (last) {
        last->setUserName(name);
        last->setVisibility(visible);
        // Without localSpace no placement is set: addCurve has already moved its points to global
        // space, and a placement would apply the transform twice.
        if (data.owner->localSpace) {
            KRMatrix4d placement;
            convertMatrix_FBX_2_KR(placement, node.evaluateLocalTransform());
            last->setPlacementMatrix(placement);
        }
    } else if (node.getChildCount() > 0) {
        // A node without a shape is kept as a group only to hold its children; a leaf without one
        // leaves nothing in the scene. Groups are not entered in the created lists, so a selection
        // set naming such a node finds no object.
        KRGroupSO* group = new KRGroupSO();
        group->setUserName(name);
        group->setVisibility(visible);
        parent->addChild(group);
        last = group;
    }
    // last is null only for a node without children, so the recursion never passes on a null
    // parent.
    for (int i = 0; i < node.getChildCount(); ++i) {
        if (!CreateKRNodeRec(*node.getChild(i), last, scene, data, options, message)) {
            return false;
        }
    }
    return true;
}

// Turns each FBX selection set into selections on the meshes it names. Entries whose node made no
// mesh, or which select nothing, are skipped silently; a vertex or face index out of range fails
// the import.
bool importSelectionSets(KRFbxScene& scene, KRFbxIO_InternalData& data, std::string& message) {
    for (int i = 0; i < scene.getObjectCount(); ++i) {
        KRFbxSelectionSet* set = dynamic_cast<KRFbxSelectionSet*>(scene.getObjectAt(i));
        if (!set) {
            continue;
        }
        for (KRFbxSelectionSet::SelectionNode& selection : set->getSelectionNodesAndDirectObjects()) {
            KRSceneObject* object = nullptr;
            // A null node skips the search. For a node with several shapes, the first one made is
            // taken.
            for (long long k = 0; k < data.createdNodes.size() && !object && selection.node; ++k) {
                object = data.createdNodes[k] == selection.node ? data.createdObjects[k] : nullptr;
            }
            KR3DShapeSO* shapeObject = dynamic_cast<KR3DShapeSO*>(object);
            KRMesh* mesh = shapeObject ? shapeObject->getBaseMesh(-1) : nullptr;
            if (!mesh || (selection.vertices.empty() && selection.edges.empty() && selection.faces.empty())) {
                continue;
            }
            // The indices come from the file: one far past the mesh would
            // size the selection's bit arrays by it.
            KRStringC why;
            // Only vertices and faces are checked here, as they are used with the file's numbers.
            // Edge numbers are translated below, and those that lead nowhere are dropped instead
            // of refused.
            if (!KRMeshInputChecker::checkIndices(selection.vertices, mesh->getNumVertices(), false, "selected vertex",
                                                  why) ||
                !KRMeshInputChecker::checkIndices(selection.faces, mesh->getNumFaces(), false, "selected face", why)) {
                message = "selection set \"" + set->getName() + "\": " + why;
                return false;
            }
            // One selection is made per selected node, all under the set's name: a set that spans
            // three meshes gives three selections with the same id.
            KRSelection* made = new KRSelection();
            made->setId(KRStringC(set->getName()));
            mesh->getMeshSelectionsForModif().addSelection(made);
            if (!selection.vertices.empty()) {
                made->selectItems(kKRTopoItemVertex, KRStaticArray<const int>(selection.vertices), 0, false);
            }
            if (!selection.edges.empty()) {
                KRArray<int> edges;
                KRFbxMesh* fbxMesh = selection.node->getMesh();
                if (fbxMesh) {
                    // Must come before getMeshEdgeVertices: for a file that lists no edges the
                    // edge count is 0 until this call, and every lookup would answer -1.
                    fbxMesh->buildMeshEdgeArray();
                    const KRMeshTopoCache* cache = mesh->getTopoCache(true);
                    // findEdgeFrom2Vertices needs the vertex to edge table, so it is built when
                    // the cache has edges but no table yet.
                    if (cache->v2e.getNumBlocs() == 0 && !cache->edges.empty()) {
                        KRMeshTopoCache::build_v2e(cache->v2e, mesh->getNumVertices(), cache->edges);
                    }
                    for (const int e : selection.edges) {
                        int a = -1;
                        int b = -1;
                        // FBX and the engine number edges differently, so an edge is carried over
                        // by its two end points. This relies on the engine mesh keeping the
                        // control point numbers of the file.
                        fbxMesh->getMeshEdgeVertices(e, a, b);
                        // The range test covers the -1 pair given for an unknown edge and keeps
                        // the table lookup within the mesh's vertices.
                        const int edge = (a >= 0 && b >= 0 && a < mesh->getNumVertices() && b < mesh->getNumVertices())
                                             ? KRMeshTopoCache::findEdgeFrom2Vertices(a, b, cache->edges, cache->v2e)
                                             : -1;
                        if (edge >= 0) {
                            edges.push_back(edge);
                        }
                    }
                }
                made->selectItems(kKRTopoItemEdge, KRStaticArray<const int>(edges), 0, false);
            }
            if (!selection.faces.empty()) {
                made->selectItems(kKRTopoItemFace, KRStaticArray<const int>(selection.faces), 0, false);
            }
        }
    }
    return true;
}
