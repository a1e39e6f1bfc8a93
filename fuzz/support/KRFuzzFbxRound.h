#pragma once

#include <string>

// The round of both FBX harnesses over one file (binary or ASCII):
// - the codec: a document it reads is encoded again in its form, and that
//   encoding reads back and encodes to the same bytes;
// - the import into a scene, steered by the switches byte (bit 0 local
//   space, bit 1 keep the FBX scene and write into it as the command-line
//   job does, bit 2 write ASCII, bit 3 normals, bit 4 UVs, bit 5 vertex
//   colours, bits 6-7 the edge-crease mode): every mesh it hands over passes
//   the input check, and the export of the scene reads back.
class KRFuzzFbxRound {
public:
    KRFuzzFbxRound() = delete;

    static void run(const std::string& file, unsigned switches);
};
