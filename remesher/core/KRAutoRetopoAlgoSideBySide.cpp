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

// The most parts remeshed whose ends wait on the run's thread: past them,
// the parts' threads wait for the ends (while the run's thread has an end to
// do). Each waiting part holds its record: a soup of tiny parts, remeshed
// faster than the run's thread ends them, would otherwise hold them all.
constexpr long long kMostPartsAwaitingEnd = 4096;

// The share of a part's step in the run's level that its pipeline takes;
// the rest is its end in part order.
constexpr float kPipelineShare = 0.8f;

// The parts' indices, the largest first (the first of equal ones first): a
// large part started last would keep the run waiting on one thread.
KRArray<int> largestFirst(const KRPartPlans& parts) {
    KRArray<int> order;
    for (int i = 0; i < parts.size(); ++i) {
        order.push_back(i);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return parts.triangleCount(a) > parts.triangleCount(b); });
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

// A part's run, made by the thread that takes the part. A part that is not
// to be solved again leaves its end only its result and its report: its
// thread frees its record, and the run's thread, which ends the parts one
// after the other, does no more than take them.
struct KRAutoRetopoAlgo::SideBySidePart {
    int partIndex = -1;
    // The part's record, null once freed or when it could not be made.
    ARA_SubMeshData* part = nullptr;
    KRArray<KRStringC> log;
    KRPartOutcome outcome = KRPartOutcome::kFailed;
    DeferredPartEnd end;
    // Of a freed record: its result and the check of it (null, none, when
    // no record could be made).
    std::unique_ptr<KRMesh> result;
    std::unique_ptr<KRPartResultReport> report;

    const KRPartResultReport* checked() const { return part != nullptr ? &part->resultReport : report.get(); }
};

struct KRAutoRetopoAlgo::SideBySideSchedule {
    std::vector<std::unique_ptr<SideBySidePart>> runs;
    // Per part, set once its pipeline is over by the thread that ran it,
    // which has stored its run before.
    std::unique_ptr<std::atomic<bool>[]> remeshed;
    KRArray<int> order;
    PartTally& tally;
    std::atomic<long long> remeshedCount{0};
    // The first part in part order whose end is not done yet (written by
    // the run's thread, read by the parts' threads).
    std::atomic<long long> nextEnd{0};

    SideBySideSchedule(PartTally& partTally, long long count)
        : runs(static_cast<size_t>(count)), remeshed(std::make_unique<std::atomic<bool>[]>(count)), tally(partTally) {}
    long long count() const { return static_cast<long long>(runs.size()); }
    bool endIsDue() const {
        const long long end = nextEnd;
        return end < count() && remeshed[end];
    }
    // Before a part's thread takes its next part: waits while too many
    // parts remeshed wait for their ends and the next end can be done.
    void waitForEnds(std::mutex& mutex, std::condition_variable& endsDone, const std::atomic<bool>& stop) const {
        const auto mayGoOn = [&] { return stop || !endIsDue() || remeshedCount - nextEnd < kMostPartsAwaitingEnd; };
        std::unique_lock<std::mutex> lock(mutex);
        while (!mayGoOn()) {
            endsDone.wait_for(lock, kWatchInterval);
        }
    }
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
    SideBySideSchedule schedule(tally, subMeshes.size());
    schedule.order = largestFirst(partPlans);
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
    std::condition_variable endsDone;
    const auto remesh = [&] {
        const KRParallelServer::OwnThreadOnly ownThread(crowded);
        for (long long k = next.fetch_add(1); k < count && !stop; k = next.fetch_add(1)) {
            // The merge's appends are the run's thread's work otherwise,
            // where the parts' ends wait on it; a batch left by a want of
            // memory is appended by the merge.
            try {
                partResults.appendWaitingBatch();
            } catch (const std::bad_alloc&) {
            }
            schedule.waitForEnds(mutex, endsDone, stop);
            const int i = schedule.order[k];
            auto run = std::make_unique<SideBySidePart>();
            run->partIndex = i;
            // A part's own handler catches what its phases throw; what is
            // left (its record, its bar or its log lines wanting memory) is
            // its failure too, and must not end the thread.
            try {
                run->part = &openPart(i);
                remeshSideBySide(*run);
                if (run->end.resolveFrom == nullptr) {
                    run->report = std::make_unique<KRPartResultReport>(run->part->resultReport);
                    run->result = takePartResult(i);
                    run->part = nullptr;
                }
            } catch (const std::bad_alloc&) {
                run->outcome = KRPartOutcome::kOutOfMemory;
            } catch (...) {
                run->outcome = KRPartOutcome::kFailed;
            }
            const std::lock_guard<std::mutex> lock(mutex);
            schedule.runs[static_cast<size_t>(i)] = std::move(run);
            schedule.remeshed[i] = true;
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
        // A due end is not waited for: the parts' threads may be waiting for
        // it, and a part done while this thread ended others is not told.
        partDone.wait_for(lock, kWatchInterval, [&] { return schedule.remeshedCount == count || schedule.endIsDue(); });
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
        const bool goOn = endDueParts(schedule);
        lock.lock();
        endsDone.notify_all();
        if (!goOn) {
            return false;
        }
    }
}

void KRAutoRetopoAlgo::remeshSideBySide(SideBySidePart& run) {
    KRProgressBar partBar;
    partBar.setAbortSource(progressBar.runBar());
    const KRProgressBarSlot::ThreadBar bar(progressBar, partBar);
    const LocalFieldBar localBar(*run.part->curvatureDirAlgo, partBar);
    const KRLogServer::ThreadCapture capture(run.log);
    partBar.startNewLevel(1.0f);
    partBar.startNextStep(1.0f);
    run.outcome = computeSubMesh(*run.part, &run.end);
    partBar.endCurrentLevel();
}

bool KRAutoRetopoAlgo::endDueParts(SideBySideSchedule& schedule) {
    while (schedule.nextEnd < schedule.count()) {
        const long long i = schedule.nextEnd;
        if (!schedule.remeshed[i]) {
            return true;
        }
        SideBySidePart& run = *schedule.runs[static_cast<size_t>(i)];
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
        schedule.tally.add(run.checked(), result, run.log);
        mergePartResult(run.part != nullptr || run.result == nullptr ? takePartResult(i) : std::move(run.result));
        schedule.runs[static_cast<size_t>(i)].reset();
        ++schedule.nextEnd;
    }
    return !progressBar->mustAbort();
}

KRPartOutcome KRAutoRetopoAlgo::endSideBySidePart(SideBySidePart& run) {
    if (run.part == nullptr) {
        if (run.end.noteDamage && run.report != nullptr) {
            noteDamagedPart(run.partIndex, *run.report);
        }
        return run.outcome;
    }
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
