#pragma once

#include <string>

// Writes the first inputs of every fuzz harness, each with the project's own
// writer for its format, into <root>/<harness>/: the native mesh file, OBJ
// with its MTL file, binary and ASCII FBX (plus the committed FBX files of
// other programs), scene files, settings files and saved cases, polyline
// files and host runs of the C interface, over the meshes of the tests'
// fixtures (every mesh type, every map, curves, selections). Each input
// has the layout its harness reads (a leading switches byte, parts cut at
// marker lines).
class KRFuzzSeedWriter {
public:
    // fbxFixtures: a folder of FBX files to take as they are (may be empty).
    KRFuzzSeedWriter(std::string root, std::string fbxFixtures);

    // False, with a message on stderr, when a writer fails.
    bool writeAll();

private:
    bool put(const std::string& harness, const std::string& name, const std::string& bytes);
    bool writeNativeMeshes();
    bool writeObjFiles();
    bool writeFbxFiles();
    bool writeSceneFiles();
    bool writeSettingsFiles();
    bool writePolylineFiles();
    bool writeHostCases();

    std::string m_root;
    std::string m_fbxFixtures;
};
