/* A host written in C: loads the engine library with dlopen, as a host
 * plug-in does, finds the exported functions by name and drives whole runs
 * through them only: a run delivered to the output callback, a run refused
 * for bad input, a case saved and read back, the case replayed by the
 * command-line job. The library is the tests' build, whose remesher cuts the
 * input into triangles.
 *
 * Usage: TSLibHostTest <library> ; exit status 0 when every check holds. */
#define _POSIX_C_SOURCE 200809L

#include "LoftanLib.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Counts failed checks and exports not found. Nothing stops at the first failure, so one run
   reports as many as it reaches, and main turns a count above zero into exit status 1. */
static int g_failures = 0;

/* The do/while wrapper makes the macro one statement, so it can stand under an if without braces.
   It does not leave the function: code after a failed check still runs, so a pointer that may be
   null has to be tested in the same condition that uses it. */
#define CHECK(cond)                                                                  \
    do {                                                                             \
        if (!(cond)) {                                                               \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            ++g_failures;                                                            \
        }                                                                            \
    } while (0)

/* The signatures are written out by hand and dlsym checks no types, so each field has to agree
   with the declaration in LoftanLib.h. A mismatch would compile and go wrong only at the call. */
typedef struct Api {
    int (*start)(const char*);
    int (*end)(void);
    int (*isStarted)(void);
    void (*setProgressCallback)(TSLib_ProgressCallback);
    void (*setOutputCallback)(TSLib_OutputCallback);
    void (*setUserLogFlags)(int);
    void* (*startOneRemeshing)(void*);
    void (*endOneRemeshing)(void*);
    int (*setInputMesh)(const TSLib_Mesh*, void*);
    int (*addCurve)(const TSLib_Curve*, void*);
    int (*setRemeshSettings)(const TSLib_RemeshSettings*, void*);
    int (*setHashCode)(int, void*);
    int (*doQuadRemeshing)(void*);
    int (*readSettings)(const char*, TSLib_RemeshSettings*, const char**, const char**, const char**, const char**);
    int (*saveCurrentMeshAndSettings)(const char*, const char*, void*);
    bool (*internalDebug)(int, const void*, int);
    int (*runSavedRemeshingCase)(const void*);
    int (*dllLinuxMain)(int, char**);
} Api;

/* Gives NULL for an export that is not there and counts it instead of stopping, so loadApi can
   name all the absent ones in a single run. */
static void* find(void* library, const char* name) {
    void* symbol = dlsym(library, name);
    if (symbol == NULL) {
        fprintf(stderr, "missing export %s\n", name);
        ++g_failures;
    }
    return symbol;
}

/* Function pointers from dlsym's object pointers, as POSIX allows. */
#define FIND(api, field, name) *(void**)(&(api).field) = find(library, name)

/* The result rests on g_failures, which works because this runs before the first CHECK. On 0 main
   leaves at once, so no null pointer from the table is called. */
static int loadApi(void* library, Api* api) {
    FIND(*api, start, "TSLib_start");
    FIND(*api, end, "TSLib_end");
    FIND(*api, isStarted, "TSLib_isStarted");
    FIND(*api, setProgressCallback, "TSLib_setProgressCallback");
    FIND(*api, setOutputCallback, "TSLib_setOutputCallback");
    FIND(*api, setUserLogFlags, "TSLib_setUserLogFlags");
    FIND(*api, startOneRemeshing, "TSLib_startOneRemeshing");
    FIND(*api, endOneRemeshing, "TSLib_endOneRemeshing");
    FIND(*api, setInputMesh, "TSLib_setInputMesh");
    FIND(*api, addCurve, "TSLib_addCurve");
    FIND(*api, setRemeshSettings, "TSLib_setRemeshSettings");
    FIND(*api, setHashCode, "TSLib_setHashCode");
    FIND(*api, doQuadRemeshing, "TSLib_doQuadRemeshing");
    FIND(*api, readSettings, "TSLib_readSettings");
    FIND(*api, saveCurrentMeshAndSettings, "TSLib_saveCurrentMeshAndSettings");
    FIND(*api, internalDebug, "TSLib_InternalDebug");
    FIND(*api, runSavedRemeshingCase, "TSLib_runSavedRemeshingCase");
    FIND(*api, dllLinuxMain, "dllLinuxMain");
    return g_failures == 0;
}

/* What the callbacks saw. */
static int g_progressCalls = 0;
static int g_errorCalls = 0;
static char g_lastError[256];
static int g_outputCalls = 0;
static int g_outputVertices = 0;
static int g_outputCorners = 0;
static int g_outputPolygonStarts = 0;
/* -1 stands for a result that came without polygroups. */
static int g_outputFirstPolygroup = -1;
static void* g_outputUserData = NULL;

/* One callback carries two kinds of call. A null message is plain progress with a value from 0 to
   1; a message with text is an error, and its value must be -1. */
static bool onProgress(const char* message, int reserved, float value) {
    (void)reserved;
    if (message == NULL) {
        ++g_progressCalls;
        CHECK(value >= 0.0f && value <= 1.0f);
        return true;
    }
    ++g_errorCalls;
    CHECK(value == -1.0f);
    /* The text is copied, cut to 255 characters if longer, so that runBadInput can compare it
       after the run without holding on to the library's pointer. */
    snprintf(g_lastError, sizeof g_lastError, "%s", message);
    return true;
}

/* Takes down numbers, not the mesh pointer, so the checks made after the run do not depend on how
   long the result lives. */
static void onOutput(const TSLib_Mesh* result, void* userData) {
    ++g_outputCalls;
    g_outputVertices = result->numVertices;
    g_outputCorners = result->numCorners;
    /* With no table of polygon starts, the count field holds the corners per polygon: 3 for
       triangles. A result that does bring a table is noted as -1, which fails the check for 3. */
    g_outputPolygonStarts = result->polygonStarts == NULL ? result->numPolygonStarts : -1;
    g_outputFirstPolygroup = result->polygroups != NULL ? result->polygroups[0] : -1;
    g_outputUserData = userData;
}

/* The details of the last output stay as they were, so they mean something only once g_outputCalls
   shows that this run delivered one. */
static void resetCallbacks(void) {
    g_progressCalls = g_errorCalls = g_outputCalls = 0;
    g_lastError[0] = 0;
}

/* One quad, polygroup 5, and one guide curve. */
static const float kQuadVertices[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
static const int kQuadCorners[] = {0, 1, 2, 3};
static const int kQuadGroups[] = {5};
/* Index 9 lies outside the four vertices, which makes this the input to be refused. */
static const int kBadCorners[] = {0, 1, 2, 9};
static const float kCurvePoints[] = {0, 0, 0, 1, 1, 0};

/* The zero fill leaves polygonStarts null, so the 4 in numPolygonStarts is read as four corners
   per polygon and the 4 corners make one quad. The record points at static arrays and can
   therefore be returned by value. */
static TSLib_Mesh quadRecord(const int* corners) {
    TSLib_Mesh mesh;
    memset(&mesh, 0, sizeof mesh);
    mesh.vertices = kQuadVertices;
    mesh.numVertices = 4;
    mesh.numPolygonStarts = 4;
    mesh.cornerVertexIndices = corners;
    mesh.numCorners = 4;
    mesh.polygroups = kQuadGroups;
    return mesh;
}

/* The text lives in one static buffer: the next call overwrites it, and the caller must not free
   it. At most 4095 bytes are read, and NULL means the file could not be opened. */
static char* readWholeFile(const char* path) {
    FILE* file = fopen(path, "rb");
    if (file == NULL) {
        return NULL;
    }
    static char text[4096];
    size_t n = fread(text, 1, sizeof text - 1, file);
    text[n] = 0;
    fclose(file);
    return text;
}

static void runDelivered(const Api* api) {
    int userData = 42;
    void* handle = api->startOneRemeshing(&userData);
    CHECK(handle != NULL);
    TSLib_Mesh mesh = quadRecord(kQuadCorners);
    TSLib_Curve curve = {kCurvePoints, 2, 1, 50.0f};
    TSLib_RemeshSettings settings;
    memset(&settings, 0, sizeof settings);
    settings.TargetQuadCount = 100;
    settings.TargetQuadCountAsInputPercentage = -1.0f;
    settings.TargetEdgeLength = -1.0f;
    settings.AdaptiveQuadCount = true;
    settings.CurvatureAdaptivness = 50.0f;
    settings.SymAxis = "x";
    settings.UsePolygonGroups = true;
    CHECK(api->setInputMesh(&mesh, handle) == 1);
    CHECK(api->addCurve(&curve, handle) == 1);
    CHECK(api->setRemeshSettings(&settings, handle) == 1);
    CHECK(api->setHashCode(123, handle) == 1);

    /* Cleared just before the run, so the counts below belong to it alone. */
    resetCallbacks();
    CHECK(api->doQuadRemeshing(handle) == 1);
    CHECK(g_outputCalls == 1);
    CHECK(g_errorCalls == 0);
    CHECK(g_progressCalls > 0);
    /* The quad keeps its 4 vertices and is cut into two triangles: 2 x 3 = 6 corners, 3 per
       polygon, with polygroup 5 carried over from the quad. */
    CHECK(g_outputVertices == 4);
    CHECK(g_outputCorners == 6);
    CHECK(g_outputPolygonStarts == 3);
    CHECK(g_outputFirstPolygroup == 5);
    /* Compares addresses: the library has to hand back the very pointer given to
       startOneRemeshing. The local it points to outlives the handle. */
    CHECK(g_outputUserData == &userData);
    api->endOneRemeshing(handle);
}

/* The bad index does not show in the return values: both setInputMesh and doQuadRemeshing give 1.
   The refusal is seen as exactly one error message and no output. */
static void runBadInput(const Api* api) {
    void* handle = api->startOneRemeshing(NULL);
    TSLib_Mesh mesh = quadRecord(kBadCorners);
    CHECK(api->setInputMesh(&mesh, handle) == 1);
    resetCallbacks();
    CHECK(api->doQuadRemeshing(handle) == 1);
    CHECK(g_outputCalls == 0);
    CHECK(g_errorCalls == 1);
    CHECK(strcmp(g_lastError, "Error: Remeshing failed. (BadInput)") == 0);
    api->endOneRemeshing(handle);
}

/* Saves a case without running it, then reads its settings file. No settings are set on the
   handle, so the values checked at the end are the library's own defaults. */
static void saveAndReadCase(const Api* api, const char* settingsPath) {
    void* handle = api->startOneRemeshing(NULL);
    TSLib_Mesh mesh = quadRecord(kQuadCorners);
    CHECK(api->setInputMesh(&mesh, handle) == 1);
    CHECK(api->setHashCode(123, handle) == 1);
    CHECK(api->saveCurrentMeshAndSettings(settingsPath, NULL, handle) == 1);
    api->endOneRemeshing(handle);

    TSLib_RemeshSettings read;
    memset(&read, 0, sizeof read);
    const char* fileIn = NULL;
    const char* fileOut = NULL;
    const char* progress = NULL;
    const char* hostApp = NULL;
    CHECK(api->readSettings(settingsPath, &read, &fileIn, &fileOut, &progress, &hostApp) == 1);
    /* The names follow the settings file: s.txt gives the prefix s_, and the paths are relative to
       its folder. */
    CHECK(fileIn != NULL && strcmp(fileIn, "./s_inputMesh.zemmesh") == 0);
    CHECK(fileOut != NULL && strcmp(fileOut, "./s_retopo.zemmesh") == 0);
    CHECK(progress != NULL && strcmp(progress, "./s_progress.txt") == 0);
    /* This is the name main passed to start, so it also shows that the refused second start with
       "Other" did not replace it. */
    CHECK(hostApp != NULL && strcmp(hostApp, "CHost") == 0);
    CHECK(read.TargetQuadCount == 5000);
    CHECK(read.AdaptiveQuadCount);
}

static void replayCase(const Api* api, const char* folder, const char* settingsPath) {
    char program[] = "loftan";
    char option[] = "-s";
    char path[1024];
    /* The arguments are writable arrays because the entry point takes char**, as a real main does;
       the list ends with a NULL that the count of 3 leaves out. */
    snprintf(path, sizeof path, "%s", settingsPath);
    char* argv[] = {program, option, path, NULL};
    CHECK(api->dllLinuxMain(3, argv) == 0);

    char output[1024];
    snprintf(output, sizeof output, "%s/s_retopo.zemmesh", folder);
    CHECK(access(output, F_OK) == 0);
    char progressPath[1024];
    snprintf(progressPath, sizeof progressPath, "%s/s_progress.txt", folder);
    const char* progress = readWholeFile(progressPath);
    CHECK(progress != NULL && strcmp(progress, "2\n\n") == 0);
}

/* Results are ignored, so a file that was not written does no harm. rmdir removes empty folders
   only: a new file in the case must be added to the list or the folder stays behind. */
static void removeCase(const char* folder) {
    const char* names[] = {"s.txt", "s_inputMesh.zemmesh", "s_retopo.zemmesh", "s_progress.txt"};
    char path[1024];
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        snprintf(path, sizeof path, "%s/%s", folder, names[i]);
        unlink(path);
    }
    rmdir(folder);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s <engine library>\n", argv[0]);
        return 2;
    }
    /* RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a run, and
       RTLD_LOCAL keeps the library's symbols out of the global scope. */
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "dlopen: %s\n", dlerror());
        return 1;
    }
    Api api;
    if (!loadApi(library, &api)) {
        return 1;
    }
    /* mkdtemp writes the final name over the X's, so this must be an array and not a pointer to a
       literal. */
    char folder[] = "/tmp/loftan_c_host_XXXXXX";
    if (mkdtemp(folder) == NULL) {
        return 1;
    }
    char settingsPath[1024];
    snprintf(settingsPath, sizeof settingsPath, "%s/s.txt", folder);

    /* Before start no handle is given out, and a second start is refused while the first is in
       force. */
    CHECK(api.isStarted() == 0);
    CHECK(api.startOneRemeshing(NULL) == NULL);
    api.setProgressCallback(onProgress);
    api.setOutputCallback(onOutput);
    CHECK(api.start("CHost") == 1);
    CHECK(api.start("Other") == 0);
    CHECK(api.isStarted() == 1);
    CHECK(!api.internalDebug(10, NULL, 0) && api.internalDebug(9, NULL, 0));
    CHECK(api.runSavedRemeshingCase(NULL) == 1);

    runDelivered(&api);
    runBadInput(&api);
    saveAndReadCase(&api, settingsPath);
    CHECK(api.dllLinuxMain(1, argv) != 0);
    CHECK(api.end() == 1);
    CHECK(api.end() == 0);

    /* Runs after end, so the job has to work without the host's session. It needs the files left
       by saveAndReadCase, hence removal comes last. */
    replayCase(&api, folder, settingsPath);
    removeCase(folder);
    /* Kept loaded, as hosts keep it: the library's class registry lives
       until the process ends. */
    if (g_failures != 0) {
        fprintf(stderr, "%d check(s) failed\n", g_failures);
        return 1;
    }
    return 0;
}
