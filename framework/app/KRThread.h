#pragma once

#include "framework/core/KRStringC.h"

// The framework's thread. The engine starts no thread of its own: every
// operation here does nothing and answers at once (a thread never runs,
// never finishes, waiting fails), so an object of a derived class is a plain
// object whose run() only executes when its owner calls it.
//
// Not deleted through this class: derived classes own their destruction.
class KRThread {
public:
    KRThread() = default;
    KRThread(const KRThread&) = delete;
    KRThread& operator=(const KRThread&) = delete;

    // The body of the thread; called by nothing in the engine.
    virtual void run() {}
    virtual void onStarted() {}
    virtual void onFinished() {}
    virtual void onTerminated() {}

    void start() {}
    void quit() {}
    void terminate() {}
    void startEventLoop() {}
    // Waits at most ms for the end of the thread; no thread runs, so the wait
    // fails at once: false.
    bool wait(unsigned long /*ms*/) { return false; }
    bool isRunning() const { return false; }
    bool isFinished() const { return false; }
    bool isCurrentThread() const { return false; }
    int getPriority() const { return 0; }
    void setPriority(int /*priority*/) {}

    // Return at once.
    static void sleep(unsigned long /*seconds*/) {}
    static void msleep(unsigned long /*ms*/) {}
    static void usleep(unsigned long /*us*/) {}
    static void yieldCurrentThread() {}
    static void setCurrentThreadName(const KRStringC& /*name*/) {}

protected:
    ~KRThread() = default;
};
