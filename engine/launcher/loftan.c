/* Runs the engine's command-line job from a shell: loftan -s job.txt. The
   exit status is the job's result code (0 on success). */
#include "LoftanLib.h"

#include <stdio.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

enum { kAborted = 104 };

/* The solves of a job allocate and free factors and systems of tens of
   megabytes one after the other. By default the allocator maps each such
   block apart and unmaps it at its free, or gives the top of its heap back,
   so that the next solve takes its pages afresh from the system, a fault for
   every page it first touches: about a tenth of a job's time. Blocks up to
   64 MiB come from the heap instead, and up to 256 MiB of freed heap stay in
   the process for the next solve; larger blocks still go back at once.
   Every thread takes its blocks from the one heap: with a heap of its own,
   a solve's worker grew it by the whole factorization while the blocks the
   calling thread had freed stayed unused in the main heap (the peak of an
   836k-triangle job 164-173 to 134 MB). */
static void keepFreedMemoryForTheNextSolve(void) {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_ARENA_MAX, 1);
#endif
}

int main(int argc, char** argv) {
    keepFreedMemoryForTheNextSolve();
    const int code = dllLinuxMain(argc, argv);
    /* An aborted job may leave a solve it stopped waiting for running on a
       worker thread: the process ends at once rather than run the exit
       handlers of the libraries beside it. */
    if (code == kAborted) {
        fflush(NULL);
        _exit(code);
    }
    return code;
}
