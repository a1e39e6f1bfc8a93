/*
 * Hands the command line to DoMain, whose result becomes the process exit status.
 */
#include "app/LoftanviewApp.h"

int main(int argc, char** argv) { return DoMain(nullptr, argc, argv); }
