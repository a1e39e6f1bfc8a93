/* Runs the engine's command-line job from a shell: loftan -s job.txt. The
   exit status is the job's result code (0 on success). */
#include "LoftanLib.h"

int main(int argc, char** argv) {
    return dllLinuxMain(argc, argv);
}
