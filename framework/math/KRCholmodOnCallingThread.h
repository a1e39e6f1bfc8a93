#pragma once

// The supernodal factorization runs some of its loops in OpenMP parallel
// regions with a thread count fixed when CHOLMOD was built, which neither
// CHOLMOD's settings nor omp_set_num_threads override. Those loops are far
// too short for a team: the team's start and its waiting between regions
// cost more than the loops, and on a loaded machine the waiting threads take
// the cores the solve needs. While this guard lives, a maximum of 0 active
// parallel levels runs every region on the calling thread. The setting
// belongs to the calling thread's data environment, so threads of the host
// are not touched, and it is put back afterwards.
class KRCholmodOnCallingThread {
public:
    KRCholmodOnCallingThread();
    ~KRCholmodOnCallingThread();
    KRCholmodOnCallingThread(const KRCholmodOnCallingThread&) = delete;
    KRCholmodOnCallingThread& operator=(const KRCholmodOnCallingThread&) = delete;

private:
    int m_maxActiveLevels;
};
