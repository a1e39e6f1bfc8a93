#pragma once

#include "framework/core/KRStringC.h"
#include "framework3d/io/fbx/KRFbxSceneContents.h"

#include <string>
#include <vector>

class KRMesh;

// What the input file holds beside the mesh's faces that an output may not
// carry, by kind, with names: read with the input, said once the output is
// written, one user-log line for each kind the output drops, so that no
// drop goes unnamed in any pair of formats.
class ZozedudeInputExtras {
public:
    enum Kind {
        kSkins = 0,
        kShapeKeys,
        kBones,
        kAnimations,
        kCameras,
        kLights,
        kUVs,
        kVertexColors,
        kNormals,
        kNumKinds
    };

    // The one record of the run in progress.
    static ZozedudeInputExtras& ofRun();

    void clear();
    // An FBX input: the file's objects and the remeshed mesh's layers.
    void readFbx(const KRFbxSceneContents& contents, const KRFbxSceneContents::MeshLayers& layers);
    // An OBJ or native input: what its mesh carries beside the faces.
    void readMesh(const KRMesh& mesh);
    // One line for each kind an output of the format (ZozedudeFileRun's
    // kinds) drops; keptScene when an FBX output is written into its input.
    void logDropped(int outputFormat, bool keepVertexColors, bool keptScene) const;

private:
    struct Entry {
        bool present = false;
        std::vector<std::string> names;
        // Said when there are no names ("12 coordinates").
        KRStringC detail;
    };
    void add(Kind kind, const std::vector<std::string>& names);
    void add(Kind kind, const KRStringC& detail);
    static bool carries(Kind kind, int outputFormat, bool keepVertexColors, bool keptScene);
    std::vector<KRStringC> droppedLines(int outputFormat, bool keepVertexColors, bool keptScene) const;

    Entry m_entries[kNumKinds];
};
