/* Runs the engine's command-line job from a shell: loftan -s job.txt. The
   exit status is the job's result code (0 on success). */
#include "LoftanLib.h"

#include <stdio.h>
#include <unistd.h>

enum { kAborted = 104 };

int main(int argc, char** argv) {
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
