#include "engine/ZozedudeInputExtras.h"

#include "engine/ZozedudeFileRun.h"
#include "framework/core/KRLogServer.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshNormalsCache.h"
#include "framework3d/mesh/KRMeshUVs.h"

namespace {

// The names a line lists before it only counts the rest.
constexpr size_t kNamesShown = 8;

const char* const kKindTexts[ZozedudeInputExtras::kNumKinds] = {
    "skins and their weights",
    "shape keys",
    "armature bones",
    "animation stacks",
    "cameras",
    "lights",
    "UV sets (the job writes no UVs)",
    "vertex colours",
    "normal directions (the output's normals are computed on the remeshed surface)",
};

const char* formatText(int format) {
    return format == ZozedudeFileRun::kFbxFormat ? "FBX" : (format == ZozedudeFileRun::kObjFormat ? "OBJ" : "native");
}

// "\"a\", \"b\" and 3 more", each name on one line of the log.
KRStringC nameList(const std::vector<std::string>& names) {
    KRStringC text;
    for (size_t i = 0; i < names.size() && i < kNamesShown; ++i) {
        KRStringC name(names[i]);
        for (char& c : name) {
            c = (c == '\n' || c == '\r' || c == '\0') ? ' ' : c;
        }
        text += (i == 0 ? "\"" : ", \"") + name + "\"";
    }
    if (names.size() > kNamesShown) {
        text += KRStringC::SPrintf(" and %zu more", names.size() - kNamesShown);
    }
    return text;
}

// "1 normal", "12 normals".
KRStringC counted(long long count, const char* one, const char* many = nullptr) {
    const KRStringC plural = many ? KRStringC(many) : KRStringC(one) + "s";
    return KRStringC::SPrintf("%lld ", count) + (count == 1 ? KRStringC(one) : plural);
}

}  // namespace

ZozedudeInputExtras& ZozedudeInputExtras::ofRun() {
    static ZozedudeInputExtras s_extras;
    return s_extras;
}

void ZozedudeInputExtras::clear() {
    for (Entry& entry : m_entries) {
        entry = Entry();
    }
}

void ZozedudeInputExtras::add(Kind kind, const std::vector<std::string>& names) {
    if (!names.empty()) {
        m_entries[kind].present = true;
        m_entries[kind].names = names;
    }
}

void ZozedudeInputExtras::add(Kind kind, const KRStringC& detail) {
    m_entries[kind].present = true;
    m_entries[kind].detail = detail;
}

void ZozedudeInputExtras::readFbx(const KRFbxSceneContents& contents, const KRFbxSceneContents::MeshLayers& layers) {
    add(kSkins, contents.names(KRFbxSceneContents::kSkins));
    add(kShapeKeys, contents.names(KRFbxSceneContents::kShapeKeys));
    add(kBones, contents.names(KRFbxSceneContents::kBones));
    add(kAnimations, contents.names(KRFbxSceneContents::kAnimations));
    add(kCameras, contents.names(KRFbxSceneContents::kCameras));
    add(kLights, contents.names(KRFbxSceneContents::kLights));
    add(kUVs, layers.uvSets);
    add(kVertexColors, layers.colorLayers);
    if (layers.normals) {
        add(kNormals, KRStringC("the file's normal layer"));
    }
}

void ZozedudeInputExtras::readMesh(const KRMesh& mesh) {
    const KRMeshUVs* uvs = mesh.getCurrentUVs();
    if (uvs && uvs->getNumUVCoords() > 0) {
        add(kUVs, counted(uvs->getNumUVCoords(), "coordinate"));
    }
    if (mesh.getMeshMaps().findMap(KRMeshMaps::s_polypaintMapId, KRMeshMapBase::kTargetVertex)) {
        add(kVertexColors, "on " + counted(mesh.getNumVertices(), "vertex", "vertices"));
    }
    const KRMeshNormalsCache* normals = mesh.getNormalsCache(false);
    if (normals && normals->getNormalsMode() != 0 && !normals->getNormals().empty()) {
        add(kNormals, counted(normals->getNormals().size(), "normal"));
    }
}

// An FBX output written into its input keeps the scene's objects, and says
// itself what went with the replaced geometry (skins, shape keys).
bool ZozedudeInputExtras::carries(Kind kind, int outputFormat, bool keepVertexColors, bool keptScene) {
    const bool intoInput = outputFormat == ZozedudeFileRun::kFbxFormat && keptScene;
    switch (kind) {
        case kSkins:
        case kShapeKeys:
        case kBones:
        case kAnimations:
        case kCameras:
        case kLights:
            return intoInput;
        case kVertexColors:
            return keepVertexColors &&
                   (outputFormat == ZozedudeFileRun::kFbxFormat || outputFormat == ZozedudeFileRun::kObjFormat);
        default:
            return false;
    }
}

std::vector<KRStringC> ZozedudeInputExtras::droppedLines(int outputFormat, bool keepVertexColors,
                                                         bool keptScene) const {
    std::vector<KRStringC> lines;
    for (int k = 0; k < kNumKinds; ++k) {
        const Entry& entry = m_entries[k];
        const Kind kind = static_cast<Kind>(k);
        if (!entry.present || carries(kind, outputFormat, keepVertexColors, keptScene)) {
            continue;
        }
        KRStringC line =
            KRStringC::SPrintf("%s output: dropped the input's %s: ", formatText(outputFormat), kKindTexts[k]);
        line += entry.names.empty() ? entry.detail : nameList(entry.names);
        if (kind == kVertexColors && outputFormat != ZozedudeFileRun::kNativeFormat) {
            line += " (KeepVertexColors keeps them)";
        }
        lines.push_back(line);
    }
    return lines;
}

void ZozedudeInputExtras::logDropped(int outputFormat, bool keepVertexColors, bool keptScene) const {
    for (const KRStringC& line : droppedLines(outputFormat, keepVertexColors, keptScene)) {
        KRLogServer::userLog("%s", line.c_str());
    }
}
