#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRBoolArray.h"

class KRMesh;
class KRMeshTopoCache;

// The boundary of one face group of a triangle mesh: the polygroups met
// across it, how much boundary each shares, and how ragged it is.
struct _SmallFaceBlocInfo {
    // The distinct polygroups met across the boundary, in order of first
    // meeting; per entry the face group of the face where it was first met
    // and the length shared with it (each boundary edge of a group face
    // counted from both its end corners).
    KRArray<int> neighbourPolygroups;
    KRArray<int> neighbourGroups;
    KRArray<float> sharedLengths;
    // Turning angles above 20 degrees at the boundary vertices: their sum
    // and count; those above 110 degrees; the largest.
    float turnAngleSum = 0.0f;
    int turnAngleCount = 0;
    int sharpTurnCount = 0;
    float maxTurnAngle = 0.0f;
    float boundaryLength = 0.0f;
    // The per-face polygroups, set by the caller.
    const KRArray<int>* polygroups = nullptr;
};

// Face groups: the faces joined through edges that are neither polygroup
// borders nor hard edges (borderEdges receives those edges), with each
// group's area and the area of each face's group.
void calcGroupsArea(KRArray<float>& faceGroupArea, KRArray<float>& groupArea, KRArrayByBlocs<int>& groupFaces,
                    KRArray<int>& faceGroup, KRBoolArray& borderEdges, const KRMesh& mesh);
// The boundary summary of one group; info.polygroups must be set.
void extractFaceBlocBoundaryInfo(_SmallFaceBlocInfo& info, const KRArrayByBlocs<int>& groupFaces,
                                 const KRArray<int>& faceGroup, const KRBoolArray& borderEdges, int group,
                                 const KRMesh& mesh);
// The triangle across edge e from triangle f: e must have exactly two uses,
// one of them in f; -1 otherwise.
int faceAcrossEdge(const KRMeshTopoCache& cache, int e, int f);
