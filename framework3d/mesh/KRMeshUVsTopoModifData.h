#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRVec2f.h"

// The description of a wholesale replacement of a UV set's coordinates and
// UV faces, applied by KRMeshUVs::applyUVTopoModif. It lives on the caller's
// stack for one call and only points at the caller's arrays: applying
// exchanges their contents with the set's, so afterwards they hold the set's
// previous coordinates and corners.
class KRMeshUVsTopoModifData {
public:
    KRMeshUVsTopoModifData() = default;
    // A copy is an empty record: the arrays pointed at belong to one caller.
    KRMeshUVsTopoModifData(const KRMeshUVsTopoModifData&) {}
    KRMeshUVsTopoModifData& operator=(const KRMeshUVsTopoModifData&) = delete;

    // The set takes coords (by exchange) as its coordinates.
    void swapUVCoords(KRArray<KRVec2f>& coords) { uvCoords = &coords; }
    // Coordinates appended to the set's when no replacement is given.
    void addNewUVs(const KRStaticArray<const KRVec2f>& coords) { newUVs = coords; }
    // The set takes corners (by exchange) as its UV corner indices.
    void swapFaceIndices(KRArray<int>& corners) { faceIndices = &corners; }

    // Replacement coordinates; null keeps the coordinates (appending newUVs).
    KRArray<KRVec2f>* uvCoords = nullptr;
    KRStaticArray<const KRVec2f> newUVs;
    // Replacement UV corner indices; null empties the set.
    KRArray<int>* faceIndices = nullptr;
};
