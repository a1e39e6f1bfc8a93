/*
 * Turns fuzz bytes into a mesh, guide curves and settings for the C interface, and turns such a
 * case back into bytes. decode reads the fields in one fixed order, and encode must write them in
 * that same order and width, so a change to one needs its counterpart in the other. Counts are
 * reduced into their limits while the values stay free, which lets arbitrary bytes give arrays of
 * matching length with odd contents. The record methods then lend pointers into the case's own
 * arrays and text, so the case must outlive the records and stay unchanged while they are in use.
 */
#include "KRFuzzHostCase.h"

#include "KRFuzzBytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kMaxNormals = 4000;
// The two highest uint16 values are set aside for the indices just outside the valid range, -1 and
// the count, which a plain modulo could never give.
constexpr uint16_t kMinusOne = 0xFFFF;
constexpr uint16_t kCountItself = 0xFFFE;
// An int16 divided by 256 covers -128 to about 127.996 in steps of 1/256, each of which a float
// holds exactly.
constexpr float kPositionScale = 256.0f;

// With a count of 8, 0xFFFF gives -1, 0xFFFE gives 8 (one past the end) and 19 gives 19 % 8 = 3.
int takeIndex(KRFuzzBytes& in, int count) {
    const uint16_t v = in.takeUInt16();
    if (v == kMinusOne) {
        return -1;
    }
    // A count of 0 has no valid index and would make the modulo divide by zero, so the raw value
    // is passed on as an out-of-range index.
    if (v == kCountItself || count == 0) {
        return v == kCountItself ? count : v;
    }
    return v % count;
}

// The reverse of takeIndex. All negative indices become -1, and other values must lie within the
// count to come back unchanged.
uint16_t indexBits(int index, int count) {
    if (index < 0) {
        return kMinusOne;
    }
    return static_cast<uint16_t>(index == count ? kCountItself : index);
}

float takeCoordinate(KRFuzzBytes& in, bool raw) {
    return raw ? in.takeFloatBits() : static_cast<float>(in.takeInt16()) / kPositionScale;
}

void putCoordinate(KRFuzzBytesWriter& out, float v, bool raw) {
    if (raw) {
        out.floatBits(v);
        return;
    }
    // 1.5 becomes 384 and reads back as 1.5, while 200 becomes 51200, is clamped to 32767 and
    // reads back as about 127.996. The clamp comes before the cast, since casting a float outside
    // int16 is undefined. The argument order matters for NaN: min keeps its first argument when
    // the comparison fails, so NaN ends as 32767.
    const float scaled = std::round(v * kPositionScale);
    out.int16(static_cast<int16_t>(std::max(-32768.0f, std::min(32767.0f, scaled))));
}

std::vector<float> takePoints(KRFuzzBytes& in, int count, bool raw) {
    std::vector<float> points(static_cast<size_t>(3 * count));
    for (float& v : points) {
        v = takeCoordinate(in, raw);
    }
    return points;
}

void putPoints(KRFuzzBytesWriter& out, const std::vector<float>& points, bool raw) {
    for (const float v : points) {
        putCoordinate(out, v, raw);
    }
}

}  // namespace

// Never gives kRawStarts: a mesh with starts is taken as n-gons, whose sizes encode stores as one
// byte each and which should thus be 3 to 8 corners.
KRFuzzHostCase::FaceKind KRFuzzHostCase::faceKindOf(const HostMesh& mesh) {
    if (!mesh.polygonStarts.empty()) {
        return kNGons;
    }
    return mesh.faceSize == 4 ? kQuads : kTriangles;
}

int KRFuzzHostCase::numFaces() const {
    switch (faceKind) {
        case kQuads:
            return static_cast<int>(mesh.corners.size() / 4);
        case kTriangles:
            return static_cast<int>(mesh.corners.size() / 3);
        // Starts hold one entry more than there are faces, so 0, 3, 7 means two faces. The array
        // must have at least its first entry.
        default:
            return static_cast<int>(mesh.polygonStarts.size()) - 1;
    }
}

KRFuzzHostCase KRFuzzHostCase::decode(const uint8_t* data, size_t size) {
    KRFuzzBytes in(data, size);
    KRFuzzHostCase c;
    c.faceKind = static_cast<FaceKind>(in.takeByte() % 4);
    const uint8_t extras = in.takeByte();
    c.rawPositions = (extras & 16u) != 0;
    c.saveCase = (extras & 32u) != 0;
    // The modulo is one above the limit so that the limit itself can occur: 1500 stays 1500 and
    // 1501 becomes 0.
    const int numVertices = in.takeUInt16() % (kMaxVertices + 1);
    const int faces = in.takeUInt16() % (kMaxFaces + 1);
    // Read for raw starts alone, as the other kinds derive their corner count from the faces.
    // encode writes it under the same condition.
    const int rawCorners = c.faceKind == kRawStarts ? in.takeUInt16() % (8 * kMaxFaces + 1) : 0;

    TSLib_RemeshSettings& s = c.settings;
    s.TargetQuadCount = in.takeInt16();
    s.TargetQuadCountAsInputPercentage = in.takeFloatBits();
    s.TargetEdgeLength = in.takeFloatBits();
    s.AdaptiveQuadCount = in.takeBool();
    s.CurvatureAdaptivness = in.takeFloatBits();
    // A length of 0 gives an empty text and 255 a null pointer, two different inputs to the
    // interface. After 255 no text bytes follow.
    const uint8_t symAxisLength = in.takeByte();
    c.nullSymAxis = symAxisLength == 255;
    c.symAxis = c.nullSymAxis ? std::string() : in.takeBytes(symAxisLength);
    s.SymLocal = in.takeBool();
    // One or two threads: the decimation's workers are the only threads a
    // run starts, and fuzzing shares the machine.
    s.MaxThreadCount = 1 + (in.takeByte() & 1);
    s.AutoDetectHardEdges = in.takeBool();
    s.UseMaterialIds = in.takeBool();
    s.UsePolygonGroups = in.takeBool();
    s.UseSmoothingGroups = in.takeBool();
    s.UseHardEdgeFlags = in.takeBool();
    s.UseIndexedNormals = in.takeBool();

    HostMesh& m = c.mesh;
    m.vertices = takePoints(in, numVertices, c.rawPositions);
    int numCorners = 0;
    if (c.faceKind == kQuads || c.faceKind == kTriangles) {
        m.faceSize = c.faceKind == kQuads ? 4 : 3;
        numCorners = faces * m.faceSize;
    } else if (c.faceKind == kNGons) {
        m.polygonStarts.push_back(0);
        for (int f = 0; f < faces; ++f) {
            // Size bytes 0 and 7 give faces of 3 and 3 + 7 % 6 = 4 corners, hence starts 0, 3, 7.
            m.polygonStarts.push_back(m.polygonStarts.back() + 3 + in.takeByte() % 6);
        }
        numCorners = m.polygonStarts.back();
    } else {
        // Reads faces + 1 values, the closing start included. They need not agree with the corner
        // count, which was read on its own.
        for (int f = 0; f <= faces; ++f) {
            m.polygonStarts.push_back(static_cast<int>(in.takeUInt32()));
        }
        numCorners = rawCorners;
    }
    for (int i = 0; i < numCorners; ++i) {
        m.corners.push_back(takeIndex(in, numVertices));
    }
    if ((extras & 1u) != 0) {
        const int numNormals = in.takeUInt16() % (kMaxNormals + 1);
        // Normals are raw float bits whatever rawPositions says.
        m.normals = takePoints(in, numNormals, true);
        for (int i = 0; i < numCorners; ++i) {
            m.normalIndices.push_back(takeIndex(in, numNormals));
        }
    }
    // Must wait until the corners and starts are filled, because numFaces counts from them. The
    // per-face arrays below rely on it for their length.
    const int polygons = c.numFaces();
    if ((extras & 2u) != 0) {
        for (int f = 0; f < polygons; ++f) {
            m.materialIds.push_back(in.takeInt16());
        }
    }
    if ((extras & 4u) != 0) {
        for (int i = 0; i < 3 * numVertices; ++i) {
            m.colors.push_back(in.takeByte());
        }
    }
    if ((extras & 8u) != 0) {
        for (int f = 0; f < polygons; ++f) {
            m.polygroups.push_back(in.takeInt16());
        }
    }
    const int numCurves = in.takeByte() % (kMaxCurves + 1);
    for (int i = 0; i < numCurves; ++i) {
        Curve curve;
        const int points = in.takeByte() % (kMaxCurvePoints + 1);
        // The cast through int8_t makes negative types reachable: a byte of 255 is type -1.
        curve.type = static_cast<int8_t>(in.takeByte());
        curve.strength = static_cast<float>(in.takeByte());
        curve.points = takePoints(in, points, c.rawPositions);
        c.curves.push_back(curve);
    }
    return c;
}

std::string KRFuzzHostCase::encode() const {
    KRFuzzBytesWriter out;
    const HostMesh& m = mesh;
    const int numVertices = static_cast<int>(m.vertices.size() / 3);
    // Indices without normals count too: a case may have zero normals and still one index per
    // corner, and dropping the flag would lose them.
    const bool normals = !m.normals.empty() || !m.normalIndices.empty();
    const uint8_t extras =
        static_cast<uint8_t>((normals ? 1 : 0) | (m.materialIds.empty() ? 0 : 2) | (m.colors.empty() ? 0 : 4) |
                             (m.polygroups.empty() ? 0 : 8) | (rawPositions ? 16 : 0) | (saveCase ? 32 : 0));
    out.byte(faceKind).byte(extras);
    out.uint16(static_cast<uint16_t>(numVertices)).uint16(static_cast<uint16_t>(numFaces()));
    if (faceKind == kRawStarts) {
        out.uint16(static_cast<uint16_t>(m.corners.size()));
    }
    out.int16(static_cast<int16_t>(settings.TargetQuadCount));
    out.floatBits(settings.TargetQuadCountAsInputPercentage).floatBits(settings.TargetEdgeLength);
    out.boolean(settings.AdaptiveQuadCount).floatBits(settings.CurvatureAdaptivness);
    if (nullSymAxis) {
        out.byte(255);
    } else {
        // Cut to 254 bytes, since a length byte of 255 would read back as the null text.
        out.string(symAxis.substr(0, 254));
    }
    // Stores 0 or 1, to which decode adds 1; a count of 8 therefore comes back as 2.
    out.boolean(settings.SymLocal).byte(static_cast<uint8_t>(settings.MaxThreadCount > 1 ? 1 : 0));
    out.boolean(settings.AutoDetectHardEdges).boolean(settings.UseMaterialIds).boolean(settings.UsePolygonGroups);
    out.boolean(settings.UseSmoothingGroups).boolean(settings.UseHardEdgeFlags).boolean(settings.UseIndexedNormals);
    putPoints(out, m.vertices, rawPositions);
    for (size_t f = 0; f + 1 < m.polygonStarts.size() && faceKind == kNGons; ++f) {
        // The reverse of decode's 3 + byte % 6: sizes 3 to 8 are stored as 0 to 5.
        out.byte(static_cast<uint8_t>(m.polygonStarts[f + 1] - m.polygonStarts[f] - 3));
    }
    for (size_t f = 0; f < m.polygonStarts.size() && faceKind == kRawStarts; ++f) {
        out.uint32(static_cast<uint32_t>(m.polygonStarts[f]));
    }
    for (const int v : m.corners) {
        out.uint16(indexBits(v, numVertices));
    }
    if (normals) {
        const int numNormals = static_cast<int>(m.normals.size() / 3);
        out.uint16(static_cast<uint16_t>(numNormals));
        putPoints(out, m.normals, true);
        for (const int n : m.normalIndices) {
            out.uint16(indexBits(n, numNormals));
        }
    }
    for (const int id : m.materialIds) {
        out.int16(static_cast<int16_t>(id));
    }
    for (const unsigned char byte : m.colors) {
        out.byte(byte);
    }
    for (const int group : m.polygroups) {
        out.int16(static_cast<int16_t>(group));
    }
    out.byte(static_cast<uint8_t>(curves.size()));
    for (const Curve& curve : curves) {
        out.byte(static_cast<uint8_t>(curve.points.size() / 3)).byte(static_cast<uint8_t>(curve.type));
        out.byte(static_cast<uint8_t>(curve.strength));
        putPoints(out, curve.points, rawPositions);
    }
    return out.bytes();
}

TSLib_Curve KRFuzzHostCase::curveRecord(size_t i) const {
    const Curve& curve = curves[i];
    TSLib_Curve r;
    // Clears the whole record first, so that fields not assigned below are zero rather than
    // leftover stack contents.
    std::memset(&r, 0, sizeof r);
    // An empty vector's data() may or may not be null, so null is given explicitly to keep runs
    // alike.
    r.points = curve.points.empty() ? nullptr : curve.points.data();
    r.numPoints = static_cast<int>(curve.points.size() / 3);
    r.curveType = curve.type;
    r.strength = curve.strength;
    return r;
}

// The SymAxis pointer is made here and not kept in settings, as a copied case would otherwise
// still point into the text of the one it was copied from.
TSLib_RemeshSettings KRFuzzHostCase::settingsRecord() const {
    TSLib_RemeshSettings r = settings;
    r.SymAxis = nullSymAxis ? nullptr : symAxis.c_str();
    return r;
}
