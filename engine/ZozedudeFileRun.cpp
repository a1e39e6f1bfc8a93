/*
 * Carries one run's mesh from the input file to the output file, with reader and writer picked by
 * the paths' endings. checkOutput can turn a run away before work starts; readInput loads the mesh
 * and leaves its name, unit and FBX flag in s_staticDatas, where the writers later find them, so
 * it has to come before exportOutput. exportOutput passes the result through writeUnlessStopped
 * and writeResult to one writer, then reports. Failures to write go through notWritten, which
 * fills the handle's outputFailure, while a stop requested on the progress bar ends in kAborted
 * without such a text.
 */
#include "engine/ZozedudeFileRun.h"

#include "framework3d/io/KRAtomicFileWriter.h"

#include "engine/ZozedudeFbxFileRun.h"
#include "engine/ZozedudeInputExtras.h"
#include "engine/ZozedudePipeline.h"
#include "engine/ZozedudeRunLevel.h"
#include "engine/ZozedudeShading.h"
#include "engine/Zozedude_PBarListener.h"
#include "engine/Zozedude_RemeshingData.h"
#include "engine/Zozedude_StaticData.h"
#include "framework/app/KRProgressBar.h"
#include "framework/core/KRDiskServer.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRStringServer.h"
#include "framework/core/KRTimeServer.h"
#include "framework/math/KRColor3ub.h"
#include "framework/math/KRColor4ub.h"
#include "framework/math/KRRandomServer.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/io/KRObjIO.h"
#include "framework3d/io/KROutputPlace.h"
#include "framework3d/io/KRZemMeshIO.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "remesher/core/KRDensityColorServer.h"

#include <sys/stat.h>

namespace {

// The length of the random suffix that keeps a 3ds Max node name unique.
constexpr int kRandomSuffixLength = 6;

// The density coefficients the painted colours span.
constexpr float kMinDensity = 0.25f;
constexpr float kMaxDensity = 4.0f;

bool hasEnding(const KRStringW& path, const wchar_t* ending) { return path.endsWith(KRStringW(ending), false); }

bool isNativeFile(const KRStringW& path, const wchar_t* zmh, const wchar_t* zemmesh) {
    return hasEnding(path, zmh) || hasEnding(path, zemmesh);
}

// Logs and answers in one call, so the OBJ and FBX branches can return it directly; the native
// reader logs its own message instead.
KRRunOutcome cannotLoad(const KRStringW& path) {
    KRLogServer::userLog("Warning : cannot load input file (%s)", KRStringServer::toAscii(path).c_str());
    return KRRunOutcome::kBadInput;
}

// A per-vertex float map "density" becomes the vertex colours that encode
// it, and the run follows them.
void useDensityMap(Zozedude_RemeshingData& handle, KRMesh& mesh) {
    KRMeshMaps& maps = mesh.getMeshMapsForModif();
    // The cast gives null both when there is no such map and when it holds something other than
    // floats; either way the handle's UseVertexColorMap stays as the settings left it.
    const auto* density = dynamic_cast<const KRMeshMap<float>*>(maps.findMap("density", KRMeshMapBase::kTargetVertex));
    if (density == nullptr) {
        return;
    }
    // The colours are built completely before the swap below, because density points into the same
    // map container that the swap changes.
    KRArray<KRColor4ub> colors(density->values.size());
    for (long long v = 0; v < colors.size(); ++v) {
        KRColor3ub color;
        KRDensityColorServer::getColorFromDensityCoef(color, density->values[v], kMinDensity, kMaxDensity);
        colors[v] = KRColor4ub(color.r, color.g, color.b, 255);
    }
    maps.easySwapMap_internal<KRColor4ub>(KRMeshMaps::s_polypaintMapId, colors, KRMeshMapBase::kTargetVertex, nullptr);
    // Turned on here even when the settings left it off: a density map in the file is enough to
    // make the run follow it.
    handle.UseVertexColorMap = true;
}

KRRunOutcome readNativeInput(Zozedude_RemeshingData& handle, KRMesh& mesh) {
    KRZemMeshIO reader;
    KRZemMeshImportOptions options;
    if (!reader.importMesh(handle.fileInPath, mesh, options)) {
        KRLogServer::userLog("Error while reading zemmesh file!");
        KRLogServer::userLog("%s", reader.getErrorMessage().c_str());
        return KRRunOutcome::kBadInput;
    }
    // Runs only after a successful import, so a failed read changes no setting of the handle.
    useDensityMap(handle, mesh);
    // The object name is taken from the file's name, not from anything inside the file.
    s_staticDatas.inputMeshName = KRDiskServer::getFileNameName(handle.fileInPath);
    return KRRunOutcome::kDone;
}

bool writeNativeOutput(const KRStringW& path, const KRMesh& result, KRStringC& failure) {
    KRZemMeshExportOptions options;
    options.writeFaceStartsFirst = true;
    options.writePolygroups = true;
    options.writeMaterialIds = true;
    options.hardEdgesMode = 0;
    KRZemMeshIO writer;
    if (!writer.exportMesh(path, result, options)) {
        failure = writer.getErrorMessage();
        return false;
    }
    return true;
}

bool writeObjOutput(const Zozedude_RemeshingData& handle, KRMesh& result, KRStringC& failure) {
    // The unit is metres per file unit: an FBX whose UnitScaleFactor is 1 gives 1 / 100 = 0.01, so
    // a coordinate of 180 is written as 1.8. A factor of 100 gives exactly 1.0 and skips the pass.
    // The scaling changes result itself, so the caller's mesh is in metres afterwards.
    if (s_staticDatas.inputUnitInMetres != 1.0) {
        ZozedudeFileRun::scalePositions(result, s_staticDatas.inputUnitInMetres);
    }
    KRObjExportOptions options;
    // Decided by what the result carries, not by the handle's setting: without a material id map
    // neither the ids nor the material file is asked for.
    options.writeMaterialIds = result.getMeshMaps().getMapArray<int>(KRMeshMaps::s_materialIdsMapId) != nullptr;
    options.writeMaterials = options.writeMaterialIds;
    options.writeSmoothingGroups = true;
    // The "v x y z r g b" lines that Blender's OBJ exporter writes and
    // Blender, assimp and MeshLab read.
    options.writeVertexColors = handle.KeepVertexColors;
    // Normals carry the sharp edges to readers that do not split smoothing
    // groups into them.
    options.writeNormals = ZozedudeShading::installNormals(result);
    // Without an input name the exporter keeps its default; calling outputObjectName would give a
    // bare prefix.
    if (!s_staticDatas.inputMeshName.empty()) {
        options.objectName = ZozedudeFileRun::outputObjectName(handle).toUtf8();
    }
    KRObjIO writer;
    // This writer answers a number with 0 for failure, unlike the native writer's bool.
    if (writer.exportMesh(handle.fileOutPath, result, &options) == 0) {
        failure = writer.getErrorMessage();
        return false;
    }
    return true;
}

KRRunOutcome readObjInput(const KRStringW& path, KRMesh& mesh) {
    KRObjImportDatas datas;
    if (!KRObjIO().importMesh(path, mesh, KRObjImportOptions(), datas)) {
        return cannotLoad(path);
    }
    // Needs the datas the import has just filled, hence its place after the success test.
    s_staticDatas.inputMeshName = KRObjIO::objectNameOf(path, datas);
    return KRRunOutcome::kDone;
}

// The writer the output's ending names.
enum class Writer { kNone, kFbx, kObj, kNative };

Writer writerOf(const KRStringW& path) {
    if (hasEnding(path, L".fbx")) {
        return Writer::kFbx;
    }
    if (hasEnding(path, L".obj")) {
        return Writer::kObj;
    }
    return isNativeFile(path, L".zmh", L".zemmesh") ? Writer::kNative : Writer::kNone;
}

KRStringC shown(const KRStringW& path) { return KRStringServer::toAscii(path); }

bool isFolder(const KRStringW& path) {
    // stat follows links, so a link to a folder counts as one. A path that cannot be examined
    // answers false, and the message in readInput then speaks of its ending instead.
    struct stat info {};
    return ::stat(path.toUtf8().c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The text of a failure to write, as the user log and the progress file's
// error line tell it: one line, whatever the path holds.
KRStringC oneLine(KRStringC text) {
    // Works on the by-value copy, one character for one: a CR LF pair becomes two spaces and the
    // length stays the same.
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    return text;
}

// The common end of a failure to write: the text is stored on the handle first, then logged in the
// same one-line form. It answers kNotDelivered in every case, so checkOutput can return it
// directly, while callers that answer a bool ignore it.
KRRunOutcome notWritten(Zozedude_RemeshingData& handle, const KRStringC& failure) {
    handle.outputFailure = oneLine(failure);
    KRLogServer::userLog("ERROR: %s", handle.outputFailure.c_str());
    return KRRunOutcome::kNotDelivered;
}

bool callWriter(const Zozedude_RemeshingData& handle, KRMesh& result, KRStringC& failure) {
    const KRStringW& path = handle.fileOutPath;
    switch (writerOf(path)) {
        case Writer::kFbx:
            return ZozedudeFbxFileRun::writeOutput(handle, result, failure);
        case Writer::kObj:
            return writeObjOutput(handle, result, failure);
        case Writer::kNative:
            return writeNativeOutput(path, result, failure);
        case Writer::kNone:
            // Leaves the switch for the error below. checkOutput refuses such an ending earlier;
            // this keeps the function complete for a caller that did not run that check.
            break;
    }
    failure = KRStringC::SPrintf("no writer for the output file \"%s\"", shown(path).c_str());
    return false;
}

// A missing folder of the output is made, whatever the format; when the
// file is then not written, the folders made for it go again.
bool writeResult(Zozedude_RemeshingData& handle, KRMesh& result) {
    // Has to live until the writer is done, since the same object that makes the folders is asked
    // to remove them again.
    KROutputPlace place(handle.fileOutPath);
    KRStringC failure;
    if (!place.makeFolders(failure)) {
        notWritten(handle, KRStringC::SPrintf("cannot write \"%s\": its folder cannot be made: %s",
                                              shown(handle.fileOutPath).c_str(), failure.c_str()));
        return false;
    }
    if (callWriter(handle, result, failure)) {
        return true;
    }
    // Done before the stop is looked at, so a stopped run and a failed one both give back the
    // folders made for them.
    place.removeMadeFolders();
    // A run asked to stop drops its output without an error of its own.
    if (handle.progressBar->mustAbort()) {
        // outputFailure is left alone here; exportOutput asks the bar again to turn this false
        // into kAborted.
        return false;
    }
    // A writer may fail without a reason, as the FBX one does when the scene takes no mesh; the
    // user still gets a line naming the file.
    notWritten(handle, failure.empty() ? KRStringC::SPrintf("cannot write \"%s\"", shown(handle.fileOutPath).c_str())
                                       : failure);
    return false;
}

// The output's place, checked the way the writer will meet it.
bool placeIsWritable(Zozedude_RemeshingData& handle, const KRStringW& path) {
    KRStringC whyNot;
    if (KROutputPlace(path).check(whyNot)) {
        return true;
    }
    notWritten(handle, KRStringC::SPrintf("cannot write \"%s\": %s", shown(path).c_str(), whyNot.c_str()));
    return false;
}

bool isTheInput(const Zozedude_RemeshingData& handle, const KRStringW& path) {
    if (!KROutputPlace::isSameFile(handle.fileInPath, path)) {
        return false;
    }
    KRLogServer::userLog("ERROR: the output file \"%s\" is the input file \"%s\": the job never writes over its input",
                         oneLine(shown(path)).c_str(), oneLine(shown(handle.fileInPath)).c_str());
    return true;
}

// While the result is written, no output file replaces its target once the
// run is asked to stop: the written file is dropped and no output is left.
class StopChecksCommits {
public:
    // The check is set on the writer class, not on one writer, so it also covers files that the
    // format writers open themselves. It holds the bar by reference: the bar must outlive this
    // object.
    explicit StopChecksCommits(const KRProgressBar& bar) {
        KRAtomicFileWriter::setCommitCheck([&bar] { return !bar.mustAbort(); });
    }
    // Clears the check rather than restoring an earlier one, so two of these objects must not
    // overlap. Copying is deleted for the same reason: the copy's end would remove the check while
    // the first is still in use.
    ~StopChecksCommits() { KRAtomicFileWriter::setCommitCheck(nullptr); }
    StopChecksCommits(const StopChecksCommits&) = delete;
    StopChecksCommits& operator=(const StopChecksCommits&) = delete;
};

bool writeUnlessStopped(Zozedude_RemeshingData& handle, KRMesh& result) {
    // Must stay a named local: a temporary would end with its own statement, and the check would
    // be gone before writeResult runs.
    const StopChecksCommits check(*handle.progressBar);
    return writeResult(handle, result);
}

void logTimes(const ZozedudeRunTimes& times, double exported) {
    // The differences are taken in double and only then narrowed, as a large clock value in float
    // would lose the fractions. With start 10, loaded 12, remeshed 40 and exported 43 the lines
    // read 2, 28, 3 and 33 seconds.
    const float read = static_cast<float>(times.loaded - times.start);
    const float remeshed = static_cast<float>(times.remeshed - times.start);
    const float total = static_cast<float>(exported - times.start);
    KRLogServer::userLog("ReadInputTime=%fs", read);
    KRLogServer::userLog("ComputeRemeshingTime=%fs", remeshed - read);
    KRLogServer::userLog("ExportOutputTime=%fs", total - remeshed);
    KRLogServer::userLog("TotalTime=%fs", total);
}

}  // namespace

int ZozedudeFileRun::outputFormatOf(const KRStringW& path) {
    if (isNativeFile(path, L".zmh", L".zemmesh")) {
        return kNativeFormat;
    }
    if (hasEnding(path, L".fbx")) {
        return kFbxFormat;
    }
    return hasEnding(path, L"obj") ? kObjFormat : kNoFormat;
}

void ZozedudeFileRun::scalePositions(KRMesh& mesh, double factor) {
    // The scaled points are collected in a separate array and handed over in one swap, so the mesh
    // never holds a mix of old and new units. Vertex order is kept, and faces that refer to
    // vertices by index stay valid.
    KRArray<KRVec3f> positions(mesh.getNumVertices());
    const float f = static_cast<float>(factor);
    for (int v = 0; v < mesh.getNumVertices(); ++v) {
        const KRVec3f& p = mesh.getPositions()[v];
        positions[v] = KRVec3f(p.x * f, p.y * f, p.z * f);
    }
    mesh.swapVertices(positions);
}

KRStringW ZozedudeFileRun::outputObjectName(const Zozedude_RemeshingData& handle) {
    const KRStringW& input = s_staticDatas.inputMeshName;
    // A name given by the host wins over both rules below and is used as it stands, without prefix
    // or suffix.
    if (!handle.RetopoNodeName.empty()) {
        KRStringW name;
        KRStringW::fromUtf8(name, handle.RetopoNodeName);
        return name;
    }
    if (s_staticDatas.hostAppName == KRStringC("3dsMax")) {
        KRStringC suffix;
        // The suffix is drawn anew on each call, so two calls for one run may give different
        // names; a caller that needs the name twice should keep it.
        KRRandomServer::buildRandomString(suffix, kRandomSuffixLength, true, true, true);
        return input + KRStringW(suffix);
    }
    const KRStringW prefix(L"Retopo_");
    // The prefix is not doubled when an earlier result is remeshed: "Cube" becomes "Retopo_Cube",
    // and "Retopo_Cube" stays as it is.
    return input.startsWith(prefix) ? input : prefix + input;
}

KRRunOutcome ZozedudeFileRun::readInput(Zozedude_RemeshingData& handle, KRMesh& mesh) {
    // Only the FBX reader states a unit and a placement: an OBJ or native
    // read after an FBX one would otherwise take the FBX file's.
    s_staticDatas.resetLoadCarryOver();
    // Set before the input is looked at, because the FBX branch below and the FBX reader's import
    // switches depend on the output's format.
    handle.outputFileFormat = outputFormatOf(handle.fileOutPath);
    ZozedudeInputExtras::ofRun().clear();
    const KRStringW& path = handle.fileInPath;
    if (hasEnding(path, L"obj")) {
        handle.inputFileFormat = kObjFormat;
        // The outcome is held while the extras are collected from the mesh. The FBX branch has no
        // such call, since its reader gathers them itself from the file's contents and layers.
        const KRRunOutcome read = readObjInput(path, mesh);
        ZozedudeInputExtras::ofRun().readMesh(mesh);
        return read;
    }
    if (hasEnding(path, L"fbx")) {
        handle.inputFileFormat = kFbxFormat;
        // Has to be set before the read: the FBX reader decides by this flag whether to keep the
        // scene, and the export later decides by it whether to write into that scene.
        s_staticDatas.fbxInputFlag = handle.outputFileFormat == kFbxFormat;
        return ZozedudeFbxFileRun::readInput(handle, mesh) ? KRRunOutcome::kDone : cannotLoad(path);
    }
    if (isNativeFile(path, L"zmh", L"zemmesh")) {
        handle.inputFileFormat = kNativeFormat;
        const KRRunOutcome read = readNativeInput(handle, mesh);
        ZozedudeInputExtras::ofRun().readMesh(mesh);
        return read;
    }
    KRLogServer::userLog(
        "Unknown file format! (\"%s\" %s; the job reads OBJ (.obj), FBX (.fbx) and native mesh files "
        "(.zmh, .zemmesh))",
        oneLine(shown(path)).c_str(), isFolder(path) ? "is a folder" : "has none of their endings");
    return KRRunOutcome::kBadInput;
}

KRRunOutcome ZozedudeFileRun::checkOutput(Zozedude_RemeshingData& handle) {
    const KRStringW& path = handle.fileOutPath;
    const Writer writer = writerOf(path);
    const bool material = writer == Writer::kObj && handle.UseMaterialIds;
    // Tested before the ending, so an output that is the input gives kBadInput whatever it is
    // called. For OBJ the material path is compared even without UseMaterialIds, though its place
    // is tested further down only with it.
    if (isTheInput(handle, path) || (writer == Writer::kObj && isTheInput(handle, KRObjIO::materialFilePath(path)))) {
        return KRRunOutcome::kBadInput;
    }
    if (writer == Writer::kNone) {
        return notWritten(handle, KRStringC::SPrintf("no writer for the output file \"%s\": the job writes .obj, .fbx, "
                                                     ".zmh and .zemmesh files",
                                                     shown(path).c_str()));
    }
    // The first place that fails ends the test, so outputFailure names the output file itself when
    // both are unwritable.
    if (!placeIsWritable(handle, path) || (material && !placeIsWritable(handle, KRObjIO::materialFilePath(path)))) {
        return KRRunOutcome::kNotDelivered;
    }
    return KRRunOutcome::kDone;
}

KRRunOutcome ZozedudeFileRun::exportOutput(Zozedude_RemeshingData& handle, KRMesh& result, ZozedudeRunLevel& level,
                                           const ZozedudeRunTimes& times, const KRStringC& damage) {
    KRProgressBar& bar = *handle.progressBar;
    bar.startNextStep();
    if (bar.mustAbort()) {
        return KRRunOutcome::kAborted;
    }
    const bool written = writeUnlessStopped(handle, result);
    // Taken before the level is closed, so that closing it does not count as export time. The
    // timing lines are logged for a failed write too.
    const double exported = KRTimeServer::getMonotonicTimeInS();
    level.close();
    if ((times.userLogFlags & Zozedude_StaticData::kTimingLinesFlag) != 0) {
        logTimes(times, exported);
    }
    if (!written) {
        // The writing path answers only a bool; the bar tells whether false meant a stop or a real
        // failure.
        return bar.mustAbort() ? KRRunOutcome::kAborted : KRRunOutcome::kNotDelivered;
    }
    ZozedudeInputExtras::ofRun().logDropped(handle.outputFileFormat, handle.KeepVertexColors,
                                            s_staticDatas.fbxInputFlag);
    // The output is in place: an abort asked from now on comes too late.
    if (handle.progressListener) {
        handle.progressListener->sendSuccessMsg(damage);
    }
    return KRRunOutcome::kDone;
}
