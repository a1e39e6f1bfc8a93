/*
 * Serialises its holders through one process-wide flag guarded by a mutex: construction waits for
 * the flag and sets it, destruction clears it and wakes one waiter.
 */
#include "framework/math/KRBlasTurn.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

struct Turn {
    std::mutex mutex;
    std::condition_variable freed;
    bool taken = false;
};

Turn& turn() {
    // Never destroyed: an abandoned solve may end after the program's
    // static objects.
    static Turn* turn = new Turn;
    return *turn;
}

}  // namespace

KRBlasTurn::KRBlasTurn(const std::function<bool()>* keepWaiting) {
    Turn& t = turn();
    std::unique_lock<std::mutex> lock(t.mutex);
    while (t.taken) {
        if (t.freed.wait_for(lock, std::chrono::milliseconds(kAskIntervalMs), [&t] { return !t.taken; })) {
            break;
        }
        if (keepWaiting != nullptr && *keepWaiting) {
            // The callback runs without the mutex, so a slow one cannot hold up the release; the
            // loop then tests taken again.
            lock.unlock();
            const bool waiting = (*keepWaiting)();
            lock.lock();
            if (!waiting) {
                // m_held stays false, so the destructor leaves the other holder's turn alone.
                return;
            }
        }
    }
    t.taken = true;
    m_held = true;
}

KRBlasTurn::~KRBlasTurn() {
    if (!m_held) {
        return;
    }
    Turn& t = turn();
    {
        const std::lock_guard<std::mutex> lock(t.mutex);
        t.taken = false;
    }
    t.freed.notify_one();
}
