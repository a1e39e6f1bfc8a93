#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class KRMesh;
class KRScene;

// What every fuzz harness needs around the code it feeds: a private
// temporary folder made the current folder, HOME and TMPDIR (the readers
// and writers leave their files there, never in the user's), and the checks
// whose failure is a finding. A failed check prints what is wrong and
// aborts, so that libFuzzer and the replay stop on it with the input that
// caused it.
//
// Everything is started once per process and kept to its end: the objects
// stay reachable, so the leak checker reports only what an input leaked.
// The user log is off unless LOFTAN_FUZZ_LOG is set (a line per refused
// file would make every run write to disk). The folder is removed at a
// normal exit, and kept with the user log in it when LOFTAN_FUZZ_LOG is set.
class KRFuzzEnv {
public:
    KRFuzzEnv() = delete;

    // The folder, once per process.
    static void startFolder();
    // The folder and the 3D application (framework, mesh layer, scene,
    // parameters), once per process; called again (at the start of each
    // input) it empties the material manager the readers register with.
    static void start3D();
    // The folder and the engine through TSLib_start, once per process.
    static void startEngine();
    // The folder's path.
    static const std::string& folder();
    // LOFTAN_FUZZ_LOG is set: the user log is on and harnesses tell what
    // they do on stderr.
    static bool logWanted();

    // The bytes as a file of the folder (replacing it); its path.
    static std::string writeFile(const std::string& name, const std::string& bytes);
    static std::string readFile(const std::string& path);

    // Aborts, printing what and detail, when ok is false.
    static void require(bool ok, const char* what, const std::string& detail = std::string());
    // Every mesh a reader hands over passes the input check.
    static void requireSoundMesh(const KRMesh& mesh, const char* what);
    // Every mesh of the scene's tree does.
    static void requireSoundScene(const KRScene& scene, const char* what);
};
