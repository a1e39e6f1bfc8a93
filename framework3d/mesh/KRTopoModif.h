#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework3d/mesh/KRToNewToOld.h"

// The notice a face storage (or a mesh's vertex array) sends before and after
// it replaces its arrays (KRTopology::onBeforeTopoModif / onAfterTopoModif).
// The pointers refer to the sender's or the caller's storage and are valid
// only during the notice.
class KRTopoModif {
public:
    // The vertex array was replaced or grown.
    static constexpr int kVerticesKind = 1;
    // The corner indices were replaced; the corner count is unchanged.
    static constexpr int kCornerIndicesKind = 3;
    // The faces of a mesh were replaced.
    static constexpr int kMeshFacesKind = 4;
    // The faces of a UV set were replaced.
    static constexpr int kUVFacesKind = 5;

    KRTopoModif() = default;
    // A copy starts empty: the remaps are not taken over.
    KRTopoModif(const KRTopoModif&) {}
    KRTopoModif& operator=(const KRTopoModif&) = delete;

    // 1 when vertices were appended (sources and weights describe them).
    int verticesAppended = 0;
    int kind = 0;
    // For each appended vertex, a bloc of old vertices it is interpolated
    // from; weights holds one weight per bloc entry (null: equal weights).
    const KRArrayByBlocs<int>* sources = nullptr;
    const KRArray<float>* weights = nullptr;
    KRToNewToOld verticesRemap;
    // A face replacement fills its toOld from the description's toOldFaces.
    KRToNewToOld facesRemap;
    // Carried in the record; nothing fills or reads it.
    KRToNewToOld thirdRemap;
    // Corner (edge-use) renumbering; a face replacement fills its toOld from
    // the description's toOldCorners.
    KRToNewToOld edgeUsesRemap;
};
