#pragma once

class KRAppThread;

// The owner of a task run by application worker threads: doTask is the work
// one thread does on each call. The handler counts the threads attached to
// it (KRAppThread::attachHandler keeps the count).
class KRAppThreadHandler {
public:
    KRAppThreadHandler() = default;
    KRAppThreadHandler(const KRAppThreadHandler&) = delete;
    KRAppThreadHandler& operator=(const KRAppThreadHandler&) = delete;
    virtual ~KRAppThreadHandler() = default;

    virtual void doTask(KRAppThread* thread) = 0;

    int getNumAttachedThreads() const { return m_numAttachedThreads; }

private:
    friend class KRAppThread;

    int m_numAttachedThreads = 0;
};
