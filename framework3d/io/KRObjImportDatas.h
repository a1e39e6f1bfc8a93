#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringC.h"
#include "framework3d/scene/KRBasicMaterial.h"

// What an OBJ import hands back beside the mesh: the detected exporter, the
// materials of the MTL files and the runs of faces per material, object and
// group (each run list: the first face of every run in parallel with its
// value, the group and object lists closed by the face count). Filled only
// by an import that succeeds, except message.
struct KRObjImportDatas {
    // 0 none detected, 1 ZBrush, 2 a comment holding "OBJ written from ",
    // 3 3ds Max.
    int exporter = 0;
    KRArray<int> materialRunStarts;
    // Index in materials, -1 for none.
    KRArray<int> materialIds;
    KRArray<KRCountedPtr<KRBasicMaterial>> materials;
    KRArray<int> objectRunStarts;
    KRArray<KRStringC> objectNames;
    KRArray<int> groupRunStarts;
    KRArray<KRStringC> groupNames;
    KRArray<int> smoothingRunStarts;
    // Why the file was refused, or the material and texture files that were
    // skipped; empty when there is nothing to say.
    KRStringC message;
};
