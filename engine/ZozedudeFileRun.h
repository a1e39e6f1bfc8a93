#pragma once

#include "framework/core/KRStringW.h"
#include "remesher/core/KRRunOutcome.h"

class KRMesh;
class Zozedude_RemeshingData;
class ZozedudeRunLevel;

// The times of one run's steps in seconds on the monotonic clock, and the
// user-log flags read at its start (they decide the timing lines).
struct ZozedudeRunTimes {
    double start = 0.0;
    double loaded = 0.0;
    double remeshed = 0.0;
    int userLogFlags = 0;
};

// The two points where a file-based run (the command-line job) differs from
// a library run: its input is read from the handle's fileInPath and its
// result written to fileOutPath, reader and writer chosen by the files'
// endings (FBX, OBJ, the native mesh file).
//
// Units: OBJ and native files have none; their numbers are metres, as the
// programs that read them take them. An FBX file states its unit in its
// global settings. An FBX written from an OBJ or native input keeps the
// numbers and says they are metres; an OBJ written from an FBX input is
// scaled from the FBX's unit to metres. A native output keeps the numbers
// the run read. So a mesh comes back at the size its user sees.
//
// An OBJ output carries what the result does: the object's name, its
// material ids (with UseMaterialIds) as "usemtl" runs and a material file
// beside it, and its smoothing groups.
//
// The output file is only ever replaced whole, through a temporary file
// renamed over it (an OBJ file and its material file together): a run that
// fails, is aborted or has no writer for the ending leaves any former file
// as it was. A missing folder of the output is made, for every format.
// Every failure to write is told with the file and the system's reason, in
// the user log and on the progress file's error line.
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
    // The name of the output's object: the host's RetopoNodeName when it
    // gave one, else "Retopo_" before the input mesh's name (3ds Max wants
    // node names of its own, so it gets the input's name made unique).
    static KRStringW outputObjectName(const Zozedude_RemeshingData& handle);
    // Sets both format codes of the handle and reads the input file into
    // mesh, starting from nothing an earlier read left: kDone, or kBadInput
    // with a user-log line. A native file's per-vertex "density" map becomes
    // the vertex colours the remesher follows.
    static KRRunOutcome readInput(Zozedude_RemeshingData& handle, KRMesh& mesh);
    // The checks of a file run's output before any work: kBadInput, with a
    // user-log line, when the output file (or an OBJ output's material
    // file) is the input file, by whatever path; kNotDelivered, with a
    // user-log line and the handle's outputFailure, when no writer answers
    // its ending or it cannot be written where it is asked (the material
    // file too with UseMaterialIds); else kDone.
    static KRRunOutcome checkOutput(Zozedude_RemeshingData& handle);
    // The positions times factor (a change of unit).
    static void scalePositions(KRMesh& mesh, double factor);
    // The export step: writes result, closes the run's progress level, logs
    // the timing lines when the flags ask, then sends the success form of
    // the progress file with the damage of the result (empty when whole).
    // kDone, kNotDelivered (not written) or kAborted.
    static KRRunOutcome exportOutput(Zozedude_RemeshingData& handle, KRMesh& result, ZozedudeRunLevel& level,
                                     const ZozedudeRunTimes& times, const KRStringC& damage);
};
