#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"
#include "framework/math/KRMatrix4d.h"
#include "framework/math/KRMatrix4f.h"
#include "framework3d/io/KRIOFormat.h"

#include <string>
#include <vector>

class KRBasicMaterial;
class KRFbxIO_InternalData;
class KRFbxManager;
class KRFbxMesh;
class KRFbxNode;
class KRFbxScene;
class KRFbxTexture;
class KRMesh;
class KRScene;
class KRSceneObject;

// The steps of the FBX format object's import and export, between the
// engine's scene and mesh and the FBX object layer.
//
// Import: CreateKRNodeRec walks the node tree; each mesh attribute becomes
// a KRMesh through createKRMeshFromFbx, with its layers as the format's
// switches and the import options say; colours are scaled by 255 and
// clamped into [0, 255], so no value wraps or overflows.
// Export: CreateFbxSceneRec builds FBX nodes from scene objects and
// Convert_KRMesh_2_FbxMesh fills an FBX mesh from a KRMesh.

// ---- Names of enumerations, for diagnostics ----
const char* mappingModeAsStr(int mode);
const char* refModeAsStr(int mode);
KRStringC LayerElementTypeAsStr(int type);
const char* GetAttributeTypeName(int type);

// ---- Small services ----
// Empties the node's mesh, then its children's, depth first.
void ResetAllMeshesRec(KRFbxNode* node);
// The 16 values in memory order.
void convertMatrix_FBX_2_KR(KRMatrix4d& out, const KRMatrix4d& fbx);
void convertMatrix_FBX_2_KR(KRMatrix4f& out, const KRMatrix4d& fbx);
void Fbx2KRArray(KRArray<int>& out, const KRArray<int>& fbx);
// A colour channel times 255, truncated and clamped into [0, 255]; NaN
// gives 0. The plain conversion of an out-of-range float to a byte is
// undefined, and wrapping would turn a bright 1.2 into a dark 50.
unsigned char fbxChannelToByte(double channel);

// ---- Import ----
// The node's material list, as engine materials (made once per FBX
// material and remembered in the internal record).
void buildNodeMaterials(KRFbxNode& node, KRFbxIO_InternalData& data, const KRIOFormat::FileImportOptions& options,
                        KRArray<KRBasicMaterial*>& out);
// The mesh of one mesh attribute. Returns 0 with the mesh built, 1 when the
// node is to be abandoned (a UV set mapped other than by control point or
// by polygon vertex), 2 when the mesh data is malformed (message set).
int createKRMeshFromFbx(KRFbxMesh& fbxMesh, KRFbxNode& node, KRFbxIO_InternalData& data,
                        const KRIOFormat::FileImportOptions& options, const KRArray<KRBasicMaterial*>& materials,
                        KRMesh& mesh, std::string& message);
// False with a message when a mesh of the node (or below) is malformed.
bool CreateKRNodeRec(KRFbxNode& node, KRSceneObject* parent, KRScene& scene, KRFbxIO_InternalData& data,
                     const KRIOFormat::FileImportOptions& options, std::string& message);
KRStringW solveTextureFilename(const KRFbxTexture& texture, const KRFbxIO_InternalData& data,
                               const KRIOFormat::FileImportOptions& options);
// The scene's selection sets as selections of the meshes made. False with a
// message, before anything is selected, when a set names a vertex or a face
// its mesh does not have.
bool importSelectionSets(KRFbxScene& scene, KRFbxIO_InternalData& data, std::string& message);

// ---- Export ----
struct CreateFbxSceneRecData {
    unsigned int meshes = 0;
    unsigned int lights = 0;
    unsigned int cameras = 0;
    unsigned int groups = 0;
};
// Fills the FBX mesh; maxMaterialId gets the largest material id written
// (-1 when none was written). Ids from 0 to kMaxWrittenMaterialId are
// written as they are, so that they keep naming the materials of a kept
// node; a mesh with any other id (negative, or one that would make the
// writer generate millions of materials) has its distinct ids renumbered
// 0..k-1 in increasing order.
constexpr int kMaxWrittenMaterialId = 4095;
void Convert_KRMesh_2_FbxMesh(KRFbxMesh& fbxMesh, const KRMesh& mesh, int& maxMaterialId,
                              const KRIOFormat::FileExportOptions& options);
void CreateFbxSceneRec(KRFbxScene& fbxScene, KRFbxNode* parent, KRScene& scene, KRSceneObject& object,
                       CreateFbxSceneRecData& data, const KRIOFormat::FileExportOptions& options);
// Phong materials for the indices first to count - 1: those of the mesh's
// material table, with their names and diffuse colours, when the mesh is
// given and its material ids were written as they are; otherwise (and for an
// index the table lacks) generated ones, "Mat%d" in cyclic colours.
void _AddMaterials_toNode(int first, int count, KRFbxScene& scene, KRFbxNode& node, const KRMesh* mesh = nullptr);
// A material element putting every polygon on the node's first material:
// a node's materials without one are ignored by some readers (assimp gives
// the mesh a default material instead).
void writeFirstMaterialForAll(KRFbxMesh& fbxMesh);
// A new, empty mesh geometry of the name in the scene.
KRFbxMesh* createFbxMesh(KRFbxScene& scene, const std::string& name);
KRFbxNode* FindFirstMeshNodeInFbxSceneRec(KRFbxScene& scene, KRFbxNode* node);
int findFileFormat(const KRFbxManager& manager, bool binary, const std::string& filter);
void setFbxLocalTransform(KRFbxNode& node, const KRMatrix4d& placement);
