#pragma once

#include "LoftanLib.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"

class KRMesh;

// The switches of setTSLibMeshFromKRMesh: which optional arrays the record
// receives.
struct SetTSLibMeshFromKRMesh_OptionsAndBuffers {
    bool normals = false;
    bool polygroups = false;
    bool materialIds = false;
};

// The engine mesh of a host's record and curves. The record is checked as
// every input boundary is (KRMeshInputChecker): counts not negative, no null
// array behind a positive count, polygon starts from 0 increasing up to the
// corner count, vertex and normal indices in range, finite coordinates. A
// record that fails leaves false and the reason in message; mesh is then to
// be dropped. The caller's arrays are copied, never kept.
bool fillKRMeshFromTSLibInputs(KRMesh& mesh, const TSLib_Mesh& record, const KRArray<TSLib_Curve>* curves,
                               KRStringC& message);

// Describes a mesh to a host without copying it: the record's arrays point
// into the mesh and stay valid while it is neither changed nor destroyed.
// A polygroup or material-id map is given only with one value per face.
// 0 for a mesh of no known face kind (only the vertex and corner fields are
// set then), else 1.
int setTSLibMeshFromKRMesh(TSLib_Mesh& record, const KRMesh& mesh,
                           const SetTSLibMeshFromKRMesh_OptionsAndBuffers& options);
