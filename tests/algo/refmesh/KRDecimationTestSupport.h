#pragma once

#include "algo/refmesh/__Algo_Main_Base__.h"
#include "framework/core/KRArray.h"
#include "framework3d/mesh/KRMesh.h"

#include <memory>
#include <utility>

// Meshes and set-ups shared by the tests of the decimation.
namespace KRDecimationTestSupport {

// A triangle mesh (type 2) over the positions.
std::unique_ptr<KRMesh> makeTriangles(const KRArray<KRVec3f>& positions, const KRArray<int>& corners);
// A closed latitude-longitude sphere of radius 1 (KRMeshSphereFixture).
std::unique_ptr<KRMesh> makeSphere(int rings, int segments);
// Marks both uses of every listed edge (vertex pairs) as hard, per edge use.
void setHardEdges(KRMesh& mesh, const KRArray<std::pair<int, int>>& edges);
// Gives the current UV set one coordinate per vertex, its (x, y) times scale.
void setPlanarUVs(KRMesh& mesh, float scale);
// Installs one polygon group per face.
void setPolygroups(KRMesh& mesh, KRArray<int> groups);

// The engine prepared as the pre-loop leaves it, on the calling thread only:
// corner lists, vertex flags, initial costs and the queue.
void prepareOnOneThread(__Algo_Main_Base__& engine);
// Record 0 ready for one collapse (its local sub-mesh scratch sized).
KR_PM_ByThreadData& collapseRecord(__Algo_Main_Base__& engine);

// Faces whose normal points towards the origin (for meshes around it).
int countInwardFaces(const KRMesh& mesh);
// Live threads of the process, from /proc/self/status, once any helper
// thread of a sanitizer is running.
int processThreadCount();

}  // namespace KRDecimationTestSupport
