#include "framework/core/KRParallelServer.h"

#include "framework/core/KRSystemServer.h"
#include "framework/core/KRThreadTeam.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

std::atomic<int> s_maxThreadCount{0};
// The flag that keeps the calling thread's loops on it while it is true;
// null: none does.
thread_local const std::atomic<bool>* t_ownThreadOnly = nullptr;
const std::atomic<bool> s_always{true};

bool keptToItself() { return t_ownThreadOnly != nullptr && t_ownThreadOnly->load(std::memory_order_relaxed); }

// The loop shared by a team.
class TeamLoop {
public:
    TeamLoop(long long count, const std::function<void(long long, int)>& body) : m_count(count), m_body(body) {}

    void run(int worker) {
        for (;;) {
            const long long item = m_next.fetch_add(1);
            if (item >= m_count || m_failed.load()) {
                return;
            }
            try {
                m_body(item, worker);
            } catch (...) {
                std::lock_guard<std::mutex> lock(m_failureMutex);
                if (!m_failure) {
                    m_failure = std::current_exception();
                }
                m_failed.store(true);
            }
        }
    }

    void rethrowFailure() {
        if (m_failure) {
            std::rethrow_exception(m_failure);
        }
    }

private:
    const long long m_count;
    const std::function<void(long long, int)>& m_body;
    std::atomic<long long> m_next{0};
    std::atomic<bool> m_failed{false};
    std::mutex m_failureMutex;
    std::exception_ptr m_failure;
};

// The team of the process's loops, joined when the process ends. It is
// never larger than the machine: more threads than cores only wait.
KRThreadTeam& processTeam() {
    static KRThreadTeam team(KRSystemServer::idealThreadCount());
    return team;
}

// The team of a loop that finds the process's team busy (a loop in a loop's
// body, or loops of two threads at once): threads of its own, for it alone.
void runOnOwnTeam(TeamLoop& loop, int wanted) {
    std::vector<std::thread> team;
    // Reserved first: once a thread runs, only its start may fail.
    team.reserve(static_cast<size_t>(wanted - 1));
    for (int worker = 1; worker < wanted; ++worker) {
        try {
            team.emplace_back([&loop, worker] { loop.run(worker); });
        } catch (const std::system_error&) {
            break;
        }
    }
    loop.run(0);
    for (std::thread& thread : team) {
        thread.join();
    }
}

}  // namespace

void KRParallelServer::setMaxThreadCount(int count) { s_maxThreadCount.store(count > 0 ? count : 0); }

int KRParallelServer::getMaxThreadCount() { return s_maxThreadCount.load(); }

KRParallelServer::OwnThreadOnly::OwnThreadOnly() : OwnThreadOnly(s_always) {}

KRParallelServer::OwnThreadOnly::OwnThreadOnly(const std::atomic<bool>& keep) : m_saved(t_ownThreadOnly) {
    // An outer guard that keeps the thread to itself for good stays in force.
    if (t_ownThreadOnly != &s_always) {
        t_ownThreadOnly = &keep;
    }
}

KRParallelServer::OwnThreadOnly::~OwnThreadOnly() { t_ownThreadOnly = m_saved; }

int KRParallelServer::availableThreadCount() {
    if (keptToItself()) {
        return 1;
    }
    const int machine = KRSystemServer::idealThreadCount();
    const int bound = s_maxThreadCount.load();
    return bound > 0 ? std::min(machine, bound) : machine;
}

int KRParallelServer::threadCountFor(long long work, long long minWorkPerThread) {
    const long long worth = minWorkPerThread > 0 ? work / minWorkPerThread : work;
    return static_cast<int>(std::max(1LL, std::min<long long>(worth, availableThreadCount())));
}

void KRParallelServer::forEach(long long count, int threads, const std::function<void(long long, int)>& body) {
    if (count <= 0) {
        return;
    }
    TeamLoop loop(count, body);
    const int allowed = keptToItself() ? 1 : std::max(threads, 1);
    const int wanted = static_cast<int>(std::min<long long>(allowed, count));
    if (wanted == 1) {
        loop.run(0);
    } else if (!processTeam().tryRun(wanted, [&loop](int worker) { loop.run(worker); })) {
        runOnOwnTeam(loop, wanted);
    }
    loop.rethrowFailure();
}
