#pragma once

#include "KRStringW.h"

class KRMesh;
class Zozedude_RemeshingData;
class ZozedudeRunLevel;

// The application times of one run's steps, in seconds, and the user-log
// flags read at its start (they decide the timing lines).
struct ZozedudeRunTimes {
    double start = 0.0;
    double loaded = 0.0;
    double remeshed = 0.0;
    int userLogFlags = 0;
};

// The two points where a file-based run (the command-line job) differs from
// a library run: its input is read from the handle's fileInPath and its
// result written to fileOutPath, reader and writer chosen by the files'
// endings (OBJ, the native mesh file; FBX comes with the FBX format).
//
// The output file is only ever replaced whole, through a temporary file
// renamed over it: a run that fails, is aborted or has no writer for the
// ending leaves any former file as it was.
class ZozedudeFileRun {
public:
    ZozedudeFileRun() = delete;

    // File format codes of the handle's inputFileFormat and outputFileFormat.
    static constexpr int kNoFormat = -1;
    static constexpr int kFbxFormat = 0;
    static constexpr int kNativeFormat = 1;
    static constexpr int kObjFormat = 2;

    // The code of the output file's ending.
    static int outputFormatOf(const KRStringW& path);
    // Sets both format codes of the handle and reads the input file into
    // mesh: 0, or 101 with a user-log line. A native file's per-vertex
    // "density" map becomes the vertex colours the remesher follows.
    static int readInput(Zozedude_RemeshingData& handle, KRMesh& mesh);
    // The export step: writes result, closes the run's progress level, logs
    // the timing lines when the flags ask, then sends the success form of
    // the progress file. 0, 103 (not written) or 104 (aborted).
    static int exportOutput(Zozedude_RemeshingData& handle, KRMesh& result, ZozedudeRunLevel& level,
                            const ZozedudeRunTimes& times);
};
