#pragma once

#include "engine/ZozedudeResultCode.h"
#include "remesher/core/KRAutoRetopoSettings.h"

class KRMesh;
class Zozedude_RemeshingData;

// One remeshing run on a prepared handle: the progress set-up, the load of
// the input (the host's record in library mode, the input file otherwise),
// the checks of the settings against the input, the remesher's settings, the
// remesher, the post-processing and the delivery of the result (to the
// output callback, or to the output file), and the report of a failure.
// Everything runs on the caller's thread; one run at a time per process.
namespace Zozedude {

// A complete run with its error report; answers the run's result code
// (ZozedudeResultCode.h).
int _doRetopo_MAIN(Zozedude_RemeshingData& handle);
// The run's steps; their result code.
int _doRetopo(Zozedude_RemeshingData& handle);
// The load step: kRunDone, kRunBadInput or kRunOutOfMemory.
int _doRetopo_Load(Zozedude_RemeshingData& handle);
// The reference-mesh builder's part of the remesher's settings; a failure
// when they cannot all be given (the run must not go on with half of them).
KRRunOutcome _doRetopo_SetRefMeshBuilderOptions(const Zozedude_RemeshingData& handle,
                                                KRAutoRetopoSettings::RefMeshBuilder& builder);
// The remesher's own settings.
void _doRetopo_SetAutoRetopoAlgoSettings(const Zozedude_RemeshingData& handle, KRAutoRetopoSettings& settings);
// Cuts the mesh open along its hard edges, so that each side gets its own
// vertices and normals no longer smooth across them.
void DoPostProcess_splitPointsOnCreasedNormals(KRMesh& mesh);

}  // namespace Zozedude
