#pragma once

#include "HostMesh.h"
#include "LoftanLib.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One host's run of the C interface as fuzz bytes: the mesh record with its
// arrays, the guide curves and the settings record, owned here so that the
// records' pointers stay valid for the run. The arrays always hold what
// their counts promise (a host cannot be caught lying about an array's
// length); their values are free: indices out of range, face starts that
// do not grow, NaN and huge positions, any settings.
//
// The bytes, in order (KRFuzzBytes widths):
// - byte faces: 0 quads, 1 triangles, 2 n-gons (a size byte per face,
//   3 to 8 corners), 3 n-gons whose starts are raw int32 values;
// - byte extras: bit 0 given normals, 1 material ids, 2 vertex colours,
//   3 polygroups, 4 positions as raw float bits (else int16 / 256), 5 save
//   the case and read it back before the run;
// - uint16 vertices (at most kMaxVertices), uint16 faces (at most
//   kMaxFaces); for raw starts, uint16 corners too;
// - the settings: int16 TargetQuadCount, float bits of the percentage, of
//   the edge length, bool adaptive, float bits of the adaptivity, string
//   SymAxis (a length byte of 255 gives a null text), bool SymLocal, byte
//   threads (1 or 2, by its low bit), then the six switches as bools;
// - the positions, the faces' sizes (or raw starts) and corners (uint16:
//   0xFFFF is -1, 0xFFFE the vertex count, anything else modulo the count),
//   the normals (uint16 count, three float bits each, then a uint16 index
//   per corner read as the corners are), material ids, colours (three bytes
//   per vertex) and polygroups (int16 per face);
// - byte curves (at most kMaxCurves), each a byte of points, a byte of
//   type, a byte of strength and its points as the positions are.
class KRFuzzHostCase {
public:
    static constexpr int kMaxVertices = 1500;
    static constexpr int kMaxFaces = 3000;
    static constexpr int kMaxCurves = 4;
    static constexpr int kMaxCurvePoints = 63;

    enum FaceKind : uint8_t { kQuads = 0, kTriangles = 1, kNGons = 2, kRawStarts = 3 };

    struct Curve {
        std::vector<float> points;
        int type = 0;
        float strength = 100.0f;
    };

    static KRFuzzHostCase decode(const uint8_t* data, size_t size);
    // The bytes decode gives this case back from (positions as int16 / 256
    // unless rawPositions, given normals as float bits).
    std::string encode() const;

    TSLib_Mesh meshRecord() const { return mesh.record(); }
    TSLib_Curve curveRecord(size_t i) const;
    TSLib_RemeshSettings settingsRecord() const;

    // The face kind of a host's mesh (n-gons when it has starts).
    static FaceKind faceKindOf(const HostMesh& mesh);

    FaceKind faceKind = kQuads;
    bool rawPositions = false;
    bool saveCase = false;
    // Its face size matches faceKind; its starts are the n-gons' or the raw
    // values.
    HostMesh mesh;
    std::vector<Curve> curves;
    TSLib_RemeshSettings settings{};
    bool nullSymAxis = true;
    std::string symAxis;

private:
    int numFaces() const;
};
