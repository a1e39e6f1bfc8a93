/* The exported C interface of the engine library libLoftanLib.so.
 *
 * A host plug-in calls, in this order: TSLib_start; optionally the setters
 * of the callbacks and the user-log flags; per remeshing
 * TSLib_startOneRemeshing, TSLib_setInputMesh, any number of TSLib_addCurve,
 * TSLib_setRemeshSettings, TSLib_doQuadRemeshing and TSLib_endOneRemeshing;
 * finally TSLib_end. Functions returning int answer 1 for done and 0 for
 * refused (a null record or handle, a call before TSLib_start).
 *
 * The records cross the library's boundary, so their layout is binding: all
 * integers are little-endian, bool is one byte, pointers are 8 bytes. Texts
 * are UTF-8. Everything runs on the caller's thread, one call and one
 * remeshing at a time; both callbacks are called on that thread.
 *
 * The header compiles as C99 and as C++. */
#ifndef LOFTAN_LIB_H
#define LOFTAN_LIB_H

#include <stdbool.h>

#if defined(LOFTAN_LIB_BUILDING)
#define TSLIB_API __attribute__((visibility("default")))
#else
#define TSLIB_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A mesh as flat arrays (144 bytes). On input the arrays belong to the
 * caller and must stay valid until the run has used them; in the record
 * handed to the output callback they point into the engine's result and are
 * valid only during the call. */
typedef struct TSLib_Mesh {
    /* numVertices positions, three floats each. */
    const float* vertices;
    int numVertices;
    /* For each polygon the index of its first corner, then numCorners
     * (polygon count + 1 entries). Null: every polygon is a quad when
     * numPolygonStarts is 4, a triangle otherwise. */
    const int* polygonStarts;
    int numPolygonStarts;
    /* The vertex of every polygon corner, polygons one after the other. */
    const int* cornerVertexIndices;
    int numCorners;
    int reserved1[7];
    /* One index into normals per corner; the normals are used only when
     * numNormals is not 0 and this is not null. */
    const int* cornerNormalIndices;
    const float* normals;
    int numNormals;
    /* One per polygon, or null. */
    const int* materialIds;
    /* Red, green, blue bytes per vertex, or null. */
    const unsigned char* vertexColors;
    /* One per polygon, or null. */
    const int* polygroups;
    void* reserved2[3];
} TSLib_Mesh;

/* One guide curve (24 bytes). */
typedef struct TSLib_Curve {
    /* numPoints points, three floats each; a curve with null points is
     * skipped. */
    const float* points;
    int numPoints;
    int curveType;
    /* Percent. */
    float strength;
} TSLib_Curve;

/* The settings of one remeshing (48 bytes, of which the first 46 are
 * read). The defaults are those of a new handle. */
typedef struct TSLib_RemeshSettings {
    int TargetQuadCount; /* 5000 */
    float
        TargetQuadCountAsInputPercentage; /* -1: when > 0, the quad count is this percentage of the input's polygons */
    float TargetEdgeLength;               /* -1: negative means not given */
    bool AdaptiveQuadCount;               /* 1 */
    float CurvatureAdaptivness;           /* 50, from 0 to 100 */
    const char* SymAxis;                  /* null: the mirror axes as X, Y, Z; copied when the run starts */
    bool SymLocal;                        /* 1 */
    int MaxThreadCount;                   /* -1: automatic */
    bool AutoDetectHardEdges;             /* 1 */
    bool UseMaterialIds;                  /* 0 */
    bool UsePolygonGroups;                /* 0 */
    bool UseSmoothingGroups;              /* 0 */
    bool UseHardEdgeFlags;                /* 0 */
    bool UseIndexedNormals;               /* 0 */
} TSLib_RemeshSettings;

/* Progress: (null, 0, ratio in [0, 1]); answering false asks the run to
 * abort. Errors: (message, 0, -1); the answer is not read. */
typedef bool (*TSLib_ProgressCallback)(const char* message, int reserved, float value);
/* Called once at the end of a successful run. */
typedef void (*TSLib_OutputCallback)(const TSLib_Mesh* result, void* userData);

/* Engine life. */
TSLIB_API int TSLib_start(const char* hostAppName);
TSLIB_API int TSLib_end(void);
TSLIB_API int TSLib_isStarted(void);
TSLIB_API void TSLib_setProgressCallback(TSLib_ProgressCallback cb);
TSLIB_API void TSLib_setOutputCallback(TSLib_OutputCallback cb);
TSLIB_API void TSLib_setUserLogFlags(int flags);

/* Runs. A handle is the void* TSLib_startOneRemeshing answers (null when
 * refused). */
TSLIB_API void* TSLib_startOneRemeshing(void* userData);
TSLIB_API void TSLib_endOneRemeshing(void* handle);
TSLIB_API int TSLib_setInputMesh(const TSLib_Mesh* mesh, void* handle);
TSLIB_API int TSLib_addCurve(const TSLib_Curve* curve, void* handle);
TSLIB_API int TSLib_setRemeshSettings(const TSLib_RemeshSettings* settings, void* handle);
TSLIB_API int TSLib_setHashCode(int code, void* handle);
/* 1 for every run it starts: success is told by the output callback alone,
 * failure by the progress callback's error form. */
TSLIB_API int TSLib_doQuadRemeshing(void* handle);

/* Settings files and saved cases. The texts TSLib_readSettings hands out
 * stay valid until its next call or TSLib_end. */
TSLIB_API int TSLib_readSettings(const char* settingsPath, TSLib_RemeshSettings* out, const char** fileIn,
                                 const char** fileOut, const char** progressFile, const char** hostApp);
TSLIB_API int TSLib_saveCurrentMeshAndSettings(const char* settingsPath, const char* inputMeshPath, void* handle);
TSLIB_API bool TSLib_InternalDebug(int code, const void* data, int reserved);
TSLIB_API int TSLib_runSavedRemeshingCase(const void* data);

/* The command-line job ("-s settings.txt", "-version"): 0 on success, the
 * run's result code otherwise. Refused while the engine is started through
 * TSLib_start. */
TSLIB_API int dllLinuxMain(int argc, char** argv);

#ifdef __cplusplus
}
#endif

#endif
