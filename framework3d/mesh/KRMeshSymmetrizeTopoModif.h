#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRMesh.h"

class KRMeshTopoModifData;

// Working storage of a mirrored edit: the mirrored record points into it, so
// it must outlive that record until the record has been applied.
struct KRMeshTopoModifData_Buffers {
    // The vertices to append: the edit's new vertices, then their mirrors.
    KRArray<KRVec3f> positions;
    KRArrayByBlocs<int> sources;
    KRArray<float> weights;
    // One flag per face: the faces to remove, mirrors included.
    KRBoolArray removeFlags;
    // The faces to add, mirrors included, over the edited mesh's vertex array.
    KRMesh addedMesh;
    // One to-old face entry per face of addedMesh.
    KRArray<int> toOldFaces;
};

// Builds into mirrored (empty on entry) the edit described on one side of a
// symmetric mesh together with its mirror image. True when mirrored is to be
// applied instead of edit; on false the edit is applied as it is. Only edits
// that add vertices, remove faces and add faces are mirrored. The extra maps
// of edit move to mirrored.
bool symmetrizeTopoModif(KRMeshTopoModifData& mirrored, KRMeshTopoModifData_Buffers& buffers, KRMeshTopoModifData& edit,
                         KRMesh& mesh);
