#pragma once

#include "EngineTestEnv.h"
#include "LoftanLib.h"

#include <sys/stat.h>
#include <string>
#include <vector>

// The OBJ text of one unit quad, an input every job can remesh.
inline const char* const kQuadObj =
    "v 0 0 0\n"
    "v 1 0 0\n"
    "v 1 1 0\n"
    "v 0 1 0\n"
    "f 1 2 3 4\n";

// A host mesh as the text of an OBJ file (positions and faces only).
inline std::string objText(const HostMesh& mesh) {
    std::string text;
    for (size_t v = 0; v + 2 < mesh.vertices.size(); v += 3) {
        text += "v " + std::to_string(mesh.vertices[v]) + " " + std::to_string(mesh.vertices[v + 1]) + " " +
                std::to_string(mesh.vertices[v + 2]) + "\n";
    }
    const auto face = [&](size_t first, size_t end) {
        text += "f";
        for (size_t c = first; c < end; ++c) {
            text += " " + std::to_string(mesh.corners[c] + 1);
        }
        text += "\n";
    };
    if (!mesh.polygonStarts.empty()) {
        for (size_t f = 0; f + 1 < mesh.polygonStarts.size(); ++f) {
            face(static_cast<size_t>(mesh.polygonStarts[f]), static_cast<size_t>(mesh.polygonStarts[f + 1]));
        }
        return text;
    }
    const size_t size = mesh.faceSize == 4 ? 4 : 3;
    for (size_t c = 0; c + size <= mesh.corners.size(); c += size) {
        face(c, c + size);
    }
    return text;
}

// Runs of the command-line job in the test's folder: a settings file
// "job/settings.txt" naming the input, the output and the progress file, all
// in the folder "job".
class EngineJobTestEnv : public EngineTestEnv {
protected:
    // The job with the given arguments after the program name.
    static int job(const std::vector<std::string>& args) {
        std::vector<std::string> all{"loftan"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : all) {
            argv.push_back(arg.data());
        }
        return dllLinuxMain(static_cast<int>(argv.size()), argv.data());
    }

    // Writes the settings file "job/settings.txt" naming "./in.<ending>",
    // "./<output>" and "./progress.txt", with the extra lines.
    std::string writeJob(const std::string& inputEnding, const std::string& output, const std::string& extra = "") {
        ::mkdir(tempPath("job").c_str(), 0700);
        return writeTempFile("job/settings.txt", "FileIn=./in." + inputEnding + "\nFileOut=./" + output +
                                                     "\nProgressFile=./progress.txt\n" + extra);
    }
    std::string jobPath(const std::string& name) const { return tempPath("job/" + name); }
    std::string progress() const { return readFileBytes(jobPath("progress.txt")); }
    // Every file of the job's folder; a temporary file left behind shows here.
    std::vector<std::string> jobFiles() const { return filesIn(tempPath("job")); }
};
