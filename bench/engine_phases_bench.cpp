// Time and memory of each phase of whole remeshings driven through the
// engine's C interface, as a host plug-in drives them: bumpy spheres of
// about 52,000, 1,000,000 and 4,000,000 triangles (or the sizes given)
// remeshed to 100, 5,000 and 20,000 quads (or the counts given), one table
// per input and count.
//
// Usage: bench_engine_phases [--trace] [--in-process] [--threads N] [--quads N,N...] [--abort-at S] [triangles ...]
//   --trace       also prints every progress callback (seconds, ratio) to stderr
//   --in-process  runs the inputs in this process, one after the other, for
//                 tools that follow no forked child (heaptrack, callgrind)
//   --threads N   the run's "MaxThreadCount" (default -1: the machine's)
//   --abort-at S  the progress callback answers false from S seconds into
//                 the run on (a host's abort); the table's line tells how
//                 long the run took to return after the first false
//   --quads N,N   the quad counts asked, comma-separated
//
// A host sees only the progress callback's global ratio, so the phases are
// told apart by where the ratio stands on the engine's progress scale, as
// the run declares it: in library mode the load (0.5), the remeshing (20)
// and its post-process (0.5); in the remeshing the reference mesh (1) and
// the parts (4), where each part counts 1 and the finishing stage after
// them 0.1 a part; in a part the local field (1), the smooth field (5), the
// UV cutting (0.5), the size field (2.5), the UV solve (6), the quad
// extraction (0.05) and solving a damaged part again (3, passed over when
// the result is whole). Those
// weights are copied here from the engine and the remesher: change them
// together. A phase starts at the first callback whose ratio reaches its
// share; phases that open a progress level of their own are seen at once,
// the others at the next refresh the bar lets through. The UV cutting opens
// none and is short, so it is mostly seen only when the size field opens
// its level: its time counts in the cross field's. The inputs are one
// connected part each, so the part's level spans the whole parts' share
// less the finishing stage's.
// The delivery is the time from the output callback to the end of the run.
//
// Memory: the peak of a phase is the process's resident high-water mark
// (VmHWM) read when the phase ends, the mark being reset (clear_refs) when
// it starts; where the kernel refuses the reset, the figures are the running
// maximum since the start of the process and the output says so. The
// resident size (VmRSS) is read at each phase change too. Every input runs
// in a fresh child process with its own engine start and end.
#include "KRBenchBumpySphere.h"
#include "LoftanLib.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr double kLoadWeight = 0.5;
constexpr double kRemeshWeight = 20.0;
constexpr double kPostProcessWeight = 0.5;
constexpr double kRefMeshWeight = 1.0;
constexpr double kPartsWeight = 4.0;
// In the parts' level, the finishing stage's share after each part's 1.
constexpr double kFinishingWeight = 0.1;
constexpr double kPartWeights[] = {1.0, 5.0, 0.5, 2.5, 6.0, 0.05, 3.0};
constexpr double kRatioTolerance = 1e-6;

enum Phase {
    kLoad,
    kRefMesh,
    kCrossField,
    kSizeFieldAndCut,
    kParametrization,
    kExtraction,
    kSolvingAgain,
    kFinishing,
    kPostProcess,
    kDelivery,
    kPhaseCount
};

const char* const kPhaseNames[kPhaseCount] = {
    "load",       "reference mesh", "cross field", "size field and cut", "parametrization",
    "extraction", "solving again",  "finishing",   "post-process",       "delivery"};

// Where each phase up to the post-process starts on the global ratio.
std::vector<double> phaseStartRatios() {
    const double total = kLoadWeight + kRemeshWeight + kPostProcessWeight;
    const double remeshStart = kLoadWeight / total;
    const double remeshEnd = (kLoadWeight + kRemeshWeight) / total;
    const double remeshSpan = remeshEnd - remeshStart;
    const double partsStart = remeshStart + remeshSpan * kRefMeshWeight / (kRefMeshWeight + kPartsWeight);
    double partSum = 0.0;
    for (const double w : kPartWeights) {
        partSum += w;
    }
    const double partSpan = (remeshEnd - partsStart) / (1.0 + kFinishingWeight);
    const auto inPart = [&](double weightsBefore) { return partsStart + partSpan * weightsBefore / partSum; };
    // The cross field is the local and the smooth field; the size field and
    // cut the UV cutting and the size field.
    const double crossField = kPartWeights[0] + kPartWeights[1];
    const double sizeAndCut = kPartWeights[2] + kPartWeights[3];
    return {0.0,
            remeshStart,
            partsStart,
            inPart(crossField),
            inPart(crossField + sizeAndCut),
            inPart(crossField + sizeAndCut + kPartWeights[4]),
            inPart(crossField + sizeAndCut + kPartWeights[4] + kPartWeights[5]),
            partsStart + partSpan,
            remeshEnd};
}

// One figure of /proc/self/status in kB ("VmHWM", "VmRSS"); -1 when absent.
long long statusKB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t keyLength = std::strlen(key);
    while (std::getline(status, line)) {
        if (line.compare(0, keyLength, key) == 0 && line.size() > keyLength && line[keyLength] == ':') {
            return std::atoll(line.c_str() + keyLength + 1);
        }
    }
    return -1;
}

// Sets the high-water mark back to the current resident size.
bool resetPeak() {
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    clearRefs.flush();
    return static_cast<bool>(clearRefs);
}

double megabytes(long long kilobytes) { return kilobytes / 1024.0; }

struct PhaseFigures {
    bool seen = false;
    double start = 0.0;
    double end = 0.0;
    long long peakKB = 0;
    long long rssAtEndKB = 0;
};

// The phases of one run as the host's callbacks see them.
class PhaseClock {
public:
    explicit PhaseClock(bool trace) : m_trace(trace), m_starts(phaseStartRatios()) {}

    void startRun() {
        m_peakReset = resetPeak();
        m_rssBeforeKB = statusKB("VmRSS");
        m_begin = std::chrono::steady_clock::now();
        enter(kLoad);
    }

    void onProgress(float ratio) {
        if (m_trace) {
            std::fprintf(stderr, "%9.3f s  %.6f\n", now(), ratio);
        }
        int phase = m_current;
        while (phase + 1 < static_cast<int>(m_starts.size()) && ratio + kRatioTolerance >= m_starts[phase + 1]) {
            ++phase;
        }
        if (phase > m_current) {
            enter(phase);
        }
    }

    void onError(const char* message) { m_error = message != nullptr ? message : "(no message)"; }

    // Whether the host answers false: from abortAt seconds into the run on.
    bool wantsAbort(double abortAt) {
        if (abortAt < 0.0 || now() < abortAt) {
            return false;
        }
        if (m_abortAnswered < 0.0) {
            m_abortAnswered = now();
        }
        return true;
    }

    void onDelivered(const TSLib_Mesh& result) {
        countFaces(result);
        hashResult(result);
        enter(kDelivery);
    }

    void endRun() {
        leaveCurrent();
        m_returned = now();
    }

    void print(long long triangles, long long vertices, int quadsAsked, double abortAt) const {
        std::printf("### bumpy sphere: %lld triangles, %lld vertices, %d quads asked\n\n", triangles, vertices,
                    quadsAsked);
        if (m_faces > 0) {
            std::printf("delivered %lld faces (%.1f %% quads, bytes %016llx)", m_faces, 100.0 * m_quads / m_faces,
                        static_cast<unsigned long long>(m_hash));
        } else {
            std::printf("nothing delivered");
        }
        std::printf("; run %.3f s; resident before the run %.0f MB%s\n", m_phases[m_current].end,
                    megabytes(m_rssBeforeKB), m_peakReset ? "" : "; peaks are the process's running maximum");
        if (!m_error.empty()) {
            std::printf("error: %s\n", m_error.c_str());
        }
        if (m_abortAnswered >= 0.0) {
            std::printf(
                "abort: asked from %.3f s on, first answered at %.3f s; the run returned %.3f s after "
                "the answer, %.3f s after the ask\n",
                abortAt, m_abortAnswered, m_returned - m_abortAnswered, m_returned - abortAt);
        }
        std::printf("\n| phase | start s | time s | peak MB | resident at end MB |\n|---|---:|---:|---:|---:|\n");
        for (int p = 0; p < kPhaseCount; ++p) {
            const PhaseFigures& f = m_phases[p];
            if (!f.seen) {
                std::printf("| %s | - | - | - | - |\n", kPhaseNames[p]);
                continue;
            }
            std::printf("| %s | %.3f | %.3f | %.0f | %.0f |\n", kPhaseNames[p], f.start, f.end - f.start,
                        megabytes(f.peakKB), megabytes(f.rssAtEndKB));
        }
        std::printf("\n");
    }

private:
    double now() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_begin).count(); }

    void enter(int phase) {
        if (m_current >= 0) {
            leaveCurrent();
        }
        m_current = phase;
        PhaseFigures& f = m_phases[phase];
        f.seen = true;
        f.start = now();
    }

    void leaveCurrent() {
        PhaseFigures& f = m_phases[m_current];
        f.end = now();
        f.peakKB = statusKB("VmHWM");
        f.rssAtEndKB = statusKB("VmRSS");
        if (m_peakReset) {
            resetPeak();
        }
    }

    void countFaces(const TSLib_Mesh& result) {
        if (result.polygonStarts == nullptr) {
            const int size = result.numPolygonStarts == 4 ? 4 : 3;
            m_faces = result.numCorners / size;
            m_quads = size == 4 ? m_faces : 0;
            return;
        }
        m_faces = result.numPolygonStarts - 1;
        for (int f = 0; f < m_faces; ++f) {
            m_quads += result.polygonStarts[f + 1] - result.polygonStarts[f] == 4 ? 1 : 0;
        }
    }

    // FNV-1a over the result's positions and polygons: two runs that print
    // the same value delivered the same mesh, bytes for bytes.
    void hashBytes(const void* data, long long size) {
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        for (long long i = 0; i < size; ++i) {
            m_hash = (m_hash ^ bytes[i]) * 1099511628211ull;
        }
    }
    void hashResult(const TSLib_Mesh& result) {
        hashBytes(result.vertices, 3LL * result.numVertices * static_cast<long long>(sizeof(float)));
        hashBytes(result.cornerVertexIndices, result.numCorners * static_cast<long long>(sizeof(int)));
        if (result.polygonStarts != nullptr) {
            hashBytes(result.polygonStarts, result.numPolygonStarts * static_cast<long long>(sizeof(int)));
        }
    }

    bool m_trace;
    std::vector<double> m_starts;
    PhaseFigures m_phases[kPhaseCount];
    int m_current = -1;
    bool m_peakReset = false;
    long long m_rssBeforeKB = 0;
    std::chrono::steady_clock::time_point m_begin;
    std::string m_error;
    long long m_faces = 0;
    long long m_quads = 0;
    double m_abortAnswered = -1.0;
    double m_returned = 0.0;
    unsigned long long m_hash = 14695981039346656037ull;
};

// The progress callback carries no user data: the running clock is here.
PhaseClock* s_clock = nullptr;

double g_abortAt = -1.0;

bool onProgress(const char* message, int, float value) {
    if (message != nullptr) {
        if (value < 0.0f) {
            s_clock->onError(message);
        }
        return true;
    }
    s_clock->onProgress(value);
    return !s_clock->wantsAbort(g_abortAt);
}

void onOutput(const TSLib_Mesh* result, void*) {
    if (result != nullptr) {
        s_clock->onDelivered(*result);
    }
}

int g_maxThreadCount = -1;

TSLib_RemeshSettings settingsFor(int quads) {
    TSLib_RemeshSettings settings{};
    settings.TargetQuadCount = quads;
    settings.TargetQuadCountAsInputPercentage = -1.0f;
    settings.TargetEdgeLength = -1.0f;
    settings.AdaptiveQuadCount = true;
    settings.CurvatureAdaptivness = 50.0f;
    settings.SymAxis = nullptr;
    settings.SymLocal = true;
    settings.MaxThreadCount = g_maxThreadCount;
    settings.AutoDetectHardEdges = true;
    return settings;
}

// Remeshes one generated input and prints its table; false when the engine
// refused a call.
bool runOne(long long triangles, int quads, bool trace) {
    const KRBenchBumpySphere::Mesh input = KRBenchBumpySphere::build(triangles);
    TSLib_Mesh record{};
    record.vertices = input.positions.data();
    record.numVertices = static_cast<int>(input.positions.size() / 3);
    record.cornerVertexIndices = input.corners.data();
    record.numCorners = static_cast<int>(input.corners.size());
    const TSLib_RemeshSettings settings = settingsFor(quads);

    PhaseClock clock(trace);
    s_clock = &clock;
    void* handle = TSLib_startOneRemeshing(nullptr);
    if (handle == nullptr || TSLib_setInputMesh(&record, handle) == 0 ||
        TSLib_setRemeshSettings(&settings, handle) == 0) {
        std::fprintf(stderr, "the engine refused the run\n");
        TSLib_endOneRemeshing(handle);
        return false;
    }
    clock.startRun();
    TSLib_doQuadRemeshing(handle);
    clock.endRun();
    TSLib_endOneRemeshing(handle);
    s_clock = nullptr;
    clock.print(record.numCorners / 3, record.numVertices, quads, g_abortAt);
    return true;
}

// A host's whole session around one run: start, callbacks, run, end.
bool runSession(long long triangles, int quads, bool trace) {
    if (TSLib_start("Bench") == 0) {
        std::fprintf(stderr, "the engine did not start\n");
        return false;
    }
    TSLib_setProgressCallback(onProgress);
    TSLib_setOutputCallback(onOutput);
    const bool ok = runOne(triangles, quads, trace);
    TSLib_end();
    return ok;
}

// Each input runs in a process of its own, so that its memory figures do
// not start from what the engine and the allocator kept of an earlier run.
bool runInChild(long long triangles, int quads, bool trace) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return false;
    }
    if (child == 0) {
        const bool ok = runSession(triangles, quads, trace);
        std::fflush(stdout);
        std::_Exit(ok ? 0 : 1);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        std::perror("waitpid");
        return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// "100,5000,20000" as numbers; the positive ones.
std::vector<int> countsOf(const char* text) {
    std::vector<int> counts;
    for (const char* at = text; *at != '\0';) {
        char* end = nullptr;
        const long value = std::strtol(at, &end, 10);
        if (end == at) {
            ++at;
            continue;
        }
        if (value > 0) {
            counts.push_back(static_cast<int>(value));
        }
        at = end;
    }
    return counts;
}

}  // namespace

int main(int argc, char** argv) {
    bool trace = false;
    bool inProcess = false;
    std::vector<int> quadCounts;
    std::vector<long long> sizes;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--trace") == 0) {
            trace = true;
        } else if (std::strcmp(argv[i], "--in-process") == 0) {
            inProcess = true;
        } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            g_maxThreadCount = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--quads") == 0 && i + 1 < argc) {
            quadCounts = countsOf(argv[++i]);
        } else if (std::strcmp(argv[i], "--abort-at") == 0 && i + 1 < argc) {
            g_abortAt = std::atof(argv[++i]);
        } else {
            sizes.push_back(std::atoll(argv[i]));
        }
    }
    if (sizes.empty()) {
        sizes = {52000, 1000000, 4000000};
    }
    if (quadCounts.empty()) {
        quadCounts = {100, 5000, 20000};
    }
    bool ok = true;
    for (const long long size : sizes) {
        for (const int quads : quadCounts) {
            ok = (inProcess ? runSession(size, quads, trace) : runInChild(size, quads, trace)) && ok;
        }
    }
    std::printf("The UV cutting opens no progress level of its own: its time counts in the cross field's.\n");
    return ok ? 0 : 1;
}
