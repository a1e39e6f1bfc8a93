// The engine's shared library. Its exported C interface (the TSLib_ functions
// and the command-line entry) lives in this folder; the framework subsystems
// are linked in whole by the build.
