#pragma once

#include "LoftanLib.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"
#include "framework/math/KRMatrix4d.h"

// The engine's process-wide state: the host's name and path, the folder the
// logs go to, the mode of the runs (library or command line), the host's
// callbacks and user-log flags, and what a file-based load leaves for the
// export of its run. One instance, s_staticDatas.
//
// Unguarded: the host calls the interface from one thread at a time and
// runs one remeshing at a time.
struct Zozedude_StaticData {
    // The argument of TSLib_start, or the HostApp key of a settings file.
    KRStringC hostAppName;
    // The HostAppPath key of a settings file; only written back into files.
    KRStringW hostAppPath;
    // The folder of the running executable, where the user log goes.
    KRStringW processFolder;
    // The code of the last load step of a run.
    int loadResult = 0;
    // Carried from an FBX load to an FBX export of the same run.
    KRMatrix4d inputPlacement;
    bool fbxInputFlag = false;
    // The name of the mesh the load read (an FBX node, an OBJ object, the
    // file's name), which the output's object is named after.
    KRStringW inputMeshName;
    // Metres per unit of the positions the load read: an FBX file states its
    // unit; OBJ and native files have none and count in metres, as the
    // programs that read them do.
    double inputUnitInMetres = 1.0;
    // Runs report to the callbacks (true) or to files (false).
    bool libraryMode = false;
    TSLib_ProgressCallback progressCallback = nullptr;
    TSLib_OutputCallback outputCallback = nullptr;
    // Non-zero switches the user log on at start-up; the bit of value 2
    // adds the timing lines of a file-based run.
    int userLogFlags = 1;

    static constexpr int kTimingLinesFlag = 0x2;

    // What a load starts from: nothing carried over from an earlier load.
    void resetLoadCarryOver();
    // Back to the state after loading the library, keeping the host's name
    // and path, the mode, the callbacks and the flags.
    void release();
};

extern Zozedude_StaticData s_staticDatas;
