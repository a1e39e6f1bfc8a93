#pragma once

#include <sys/resource.h>
#include <csignal>

// While it lives, writes that would make a file larger than the limit fail
// (EFBIG, the signal ignored), as writes to a full disk do; the former limit
// and signal handling come back when it goes.
class KRTestFileSizeLimit {
public:
    explicit KRTestFileSizeLimit(rlim_t bytes) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        m_active = sigaction(SIGXFSZ, &ignore, &m_formerAction) == 0 && getrlimit(RLIMIT_FSIZE, &m_formerLimit) == 0;
        rlimit limited = m_formerLimit;
        limited.rlim_cur = bytes;
        m_active = m_active && setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    KRTestFileSizeLimit(const KRTestFileSizeLimit&) = delete;
    KRTestFileSizeLimit& operator=(const KRTestFileSizeLimit&) = delete;
    ~KRTestFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_formerLimit);
        sigaction(SIGXFSZ, &m_formerAction, nullptr);
    }
    bool isActive() const { return m_active; }

private:
    struct sigaction m_formerAction {};
    rlimit m_formerLimit{};
    bool m_active = false;
};
