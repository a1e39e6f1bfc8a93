// Parts remeshed side by side on threads, their ends in part order.
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "framework/app/KRProgressBar.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRParallelServer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// How often the run's thread looks at the parts while they run: the host's
// listener hears of the run (throttled by the bar) at least this often.
constexpr std::chrono::milliseconds kWatchInterval(20);

// The share of a part's step in the run's level that its pipeline takes;
// the rest is its end in part order.
constexpr float kPipelineShare = 0.8f;

long long triangleCount(const ARA_SubMeshData& part) {
    return part.inputRefMesh != nullptr ? part.inputRefMesh->getCornerIndices().size() / 3 : 0;
}

// The parts' indices, the largest first (the first of equal ones first): a
// large part started last would keep the run waiting on one thread.
KRArray<int> largestFirst(const KRArray<ARA_SubMeshData*>& parts) {
    KRArray<int> order;
    for (int i = 0; i < parts.size(); ++i) {
        order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return triangleCount(*parts[a]) > triangleCount(*parts[b]); });
    return order;
}

// The part's local field reports to the part's bar while the part runs
// beside others.
class LocalFieldBar {
public:
    LocalFieldBar(KRCurvatureDirAlgo& local, KRProgressBar& bar) : m_local(local), m_saved(local.progressBar) {
        local.progressBar = &bar;
    }
    ~LocalFieldBar() { m_local.progressBar = m_saved; }
    LocalFieldBar(const LocalFieldBar&) = delete;
    LocalFieldBar& operator=(const LocalFieldBar&) = delete;

private:
    KRCurvatureDirAlgo& m_local;
    KRProgressBar* m_saved;
};

// The parts' threads, told to take no more parts and joined on every way
// out of the run's loop.
class PartThreads {
public:
    explicit PartThreads(std::atomic<bool>& stop) : m_stop(stop) {}
    ~PartThreads() {
        m_stop = true;
        for (std::thread& thread : m_threads) {
            thread.join();
        }
    }
    PartThreads(const PartThreads&) = delete;
    PartThreads& operator=(const PartThreads&) = delete;

    // Starts up to count threads running work; false when none started.
    template <typename Work>
    bool start(int count, const Work& work) {
        m_threads.reserve(static_cast<size_t>(count));
        for (int t = 0; t < count; ++t) {
            try {
                m_threads.emplace_back(work);
            } catch (const std::system_error&) {
                break;
            }
        }
        return !m_threads.empty();
    }

private:
    std::atomic<bool>& m_stop;
    std::vector<std::thread> m_threads;
};

}  // namespace

struct KRAutoRetopoAlgo::SideBySidePart {
    ARA_SubMeshData* part = nullptr;
    KRProgressBar bar;
    KRArray<KRStringC> log;
    KRPartOutcome outcome = KRPartOutcome::kFailed;
    DeferredPartEnd end;
    // Set once the part's pipeline is over (by the thread that ran it).
    std::atomic<bool> remeshed{false};
};

struct KRAutoRetopoAlgo::SideBySideSchedule {
    std::vector<std::unique_ptr<SideBySidePart>> runs;
    KRArray<int> order;
    PartTally& tally;
    std::atomic<long long> remeshedCount{0};
    // The first part in part order whose end is not done yet.
    long long nextEnd = 0;

    explicit SideBySideSchedule(PartTally& partTally) : tally(partTally) {}
    long long count() const { return static_cast<long long>(runs.size()); }
    SideBySidePart& ordered(long long k) { return *runs[static_cast<size_t>(order[k])]; }
    // The run level's progress: each part's step, its pipeline's share once
    // remeshed and the rest once ended.
    float progress() const {
        return kPipelineShare * static_cast<float>(remeshedCount.load()) +
               (1.0f - kPipelineShare) * static_cast<float>(nextEnd);
    }
};

int KRAutoRetopoAlgo::sideBySideThreads() const {
    if (subMeshes.size() < 2) {
        return 1;
    }
    const int threads = KRParallelServer::availableThreadCount();
    return maxThreadCount > 0 ? std::min(threads, maxThreadCount) : threads;
}

bool KRAutoRetopoAlgo::runPartsSideBySide(int threads, PartTally& tally) {
    // Made before the parts run: they all read it.
    getRefMeshBuilder();
    SideBySideSchedule schedule(tally);
    for (ARA_SubMeshData* part : subMeshes) {
        schedule.runs.push_back(std::make_unique<SideBySidePart>());
        schedule.runs.back()->part = part;
        schedule.runs.back()->bar.setAbortSource(progressBar.runBar());
    }
    schedule.order = largestFirst(subMeshes);
    return remeshOnThreads(schedule, threads) && endDueParts(schedule);
}

bool KRAutoRetopoAlgo::remeshOnThreads(SideBySideSchedule& schedule, int threads) {
    const long long count = schedule.count();
    std::atomic<long long> next{0};
    std::atomic<bool> stop{false};
    // The parts keep their inner loops to their threads until the last one
    // runs alone.
    std::atomic<bool> crowded{true};
    std::mutex mutex;
    std::condition_variable partDone;
    const auto remesh = [&] {
        const KRParallelServer::OwnThreadOnly ownThread(crowded);
        for (long long k = next.fetch_add(1); k < count && !stop; k = next.fetch_add(1)) {
            SideBySidePart& run = schedule.ordered(k);
            // A part's own handler catches what its phases throw; what is
            // left (its bar or its log lines wanting memory) is its failure
            // too, and must not end the thread.
            try {
                remeshSideBySide(run);
            } catch (const std::bad_alloc&) {
                run.outcome = KRPartOutcome::kOutOfMemory;
            } catch (...) {
                run.outcome = KRPartOutcome::kFailed;
            }
            const std::lock_guard<std::mutex> lock(mutex);
            run.remeshed = true;
            ++schedule.remeshedCount;
            partDone.notify_one();
        }
    };
    PartThreads team(stop);
    if (!team.start(static_cast<int>(std::min<long long>(threads, count)), remesh)) {
        remesh();
    }
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        partDone.wait_for(lock, kWatchInterval);
        if (schedule.remeshedCount == count) {
            // The ends left run once the threads are free.
            return true;
        }
        if (next >= count && schedule.remeshedCount + 1 == count) {
            crowded = false;
        }
        lock.unlock();
        progressBar->setProgressInCurrentLevel(schedule.progress());
        // The parts hold the threads: a due end runs on this one alone.
        const KRParallelServer::OwnThreadOnly ownThread;
        if (!endDueParts(schedule)) {
            return false;
        }
        lock.lock();
    }
}

void KRAutoRetopoAlgo::remeshSideBySide(SideBySidePart& run) {
    const KRProgressBarSlot::ThreadBar bar(progressBar, run.bar);
    const LocalFieldBar localBar(*run.part->curvatureDirAlgo, run.bar);
    const KRLogServer::ThreadCapture capture(run.log);
    run.bar.startNewLevel(1.0f);
    run.bar.startNextStep(1.0f);
    run.outcome = computeSubMesh(*run.part, &run.end);
    run.bar.endCurrentLevel();
}

bool KRAutoRetopoAlgo::endDueParts(SideBySideSchedule& schedule) {
    while (schedule.nextEnd < schedule.count()) {
        SideBySidePart& run = *schedule.runs[static_cast<size_t>(schedule.nextEnd)];
        if (!run.remeshed) {
            return true;
        }
        progressBar->setProgressInCurrentLevel(schedule.progress());
        progressBar->startNextStep(1.0f - kPipelineShare);
        if (progressBar->mustAbort()) {
            return false;
        }
        KRPartOutcome result = KRPartOutcome::kFailed;
        {
            const KRLogServer::ThreadCapture capture(run.log);
            result = endSideBySidePart(run);
        }
        schedule.tally.add(*run.part, result, run.log);
        KRArray<KRStringC>().swap(run.log);
        ++schedule.nextEnd;
    }
    return !progressBar->mustAbort();
}

KRPartOutcome KRAutoRetopoAlgo::endSideBySidePart(SideBySidePart& run) {
    ARA_SubMeshData& part = *run.part;
    if (run.end.resolveFrom != nullptr) {
        return runGuarded(part, [&] {
            if (resolveDamagedPart(part, *run.end.resolveFrom) == KRPartOutcome::kAborted) {
                return KRPartOutcome::kAborted;
            }
            noteDamagedPart(part);
            return run.outcome;
        });
    }
    if (run.end.noteDamage) {
        noteDamagedPart(part);
    }
    return run.outcome;
}
