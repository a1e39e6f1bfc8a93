#pragma once

#include "framework/core/KRStringC.h"

class KRIOFormat_Fbx;
class KRMesh;
class Zozedude_RemeshingData;

// The FBX branch of a file-based run, over the process-wide FBX format
// object. When both the input and the output are FBX, the format keeps the
// FBX scene it read and the export writes the result into it, in place of
// the mesh the run took: every other object of the input file (its other
// meshes, lights, cameras, materials, custom properties) comes back as it
// was read. Otherwise the output is a new FBX scene holding the result.
class ZozedudeFbxFileRun {
public:
    ZozedudeFbxFileRun() = delete;

    // The run's FBX format object, built on first use.
    static KRIOFormat_Fbx& format();
    // Reads the first mesh of the FBX file fileInPath into mesh. False (the
    // caller reports the file as unreadable) when the file cannot be read or
    // holds no mesh with a face; the reason goes to the user log.
    static bool readInput(const Zozedude_RemeshingData& handle, KRMesh& mesh);
    // Writes the result to fileOutPath; its content is moved out of result.
    // False, with why in failure, when the file was not written.
    static bool writeOutput(const Zozedude_RemeshingData& handle, KRMesh& result, KRStringC& failure);
    // Drops the FBX scene kept from an FBX input.
    static void release();
};
