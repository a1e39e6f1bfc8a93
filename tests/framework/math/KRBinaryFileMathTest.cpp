/*
 * Checks how KRBinaryFile stores the math types: the exact bytes written, the values read back,
 * and what is left behind when a read falls short. A test writes a temporary file through a
 * callback and compares its raw bytes with a buffer built by hand, or it starts from hand-made
 * bytes and reads them. The fields carry no tags, so reads must follow the order of the writes.
 * Matrices lose their type on the way through the file and come back as type 6.
 */
#include "framework/core/KRBinaryFile.h"

#include "KRBinaryFileTestSupport.h"
#include "LoftanTestEnv.h"
#include "framework/math/KRBBox3f.h"
#include "framework/math/KRColor3f.h"
#include "framework/math/KRColor3ub.h"
#include "framework/math/KRColor4f.h"
#include "framework/math/KRColor4ub.h"
#include "framework/math/KRMatrix4f.h"
#include "framework/math/KRPlane.h"
#include "framework/math/KRVec2f.h"
#include "framework/math/KRVec2i.h"
#include "framework/math/KRVec3d.h"
#include "framework/math/KRVec3f.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Gives each test two routes through a temporary file: values to raw bytes, and raw bytes to an
// open reader.
class KRBinaryFileMathTest : public LoftanTempEnvTest {
protected:
    KRStringW pathW(const std::string& name) const { return KRStringW(KRStringC(tempPath(name))); }

    // Runs the callback on a fresh file and returns what reached the disk. The file is closed
    // before the bytes are read back, as buffered data could be missing otherwise. EXPECT is used
    // because ASSERT cannot appear in a function that returns a value.
    std::string writeWith(const std::string& name, const std::function<void(KRBinaryFile&)>& write) const {
        {
            KRBinaryFile out(pathW(name), "wb");
            EXPECT_TRUE(out.isOpen());
            write(out);
            EXPECT_TRUE(out.close());
        }
        return readFileBytes(tempPath(name));
    }

    // The caller owns the reader, which must outlive the reads. A failed open is reported but does
    // not stop the test.
    std::unique_ptr<KRBinaryFile> openBytes(const std::string& name, const std::string& bytes) const {
        writeTempFile(name, bytes);
        auto in = std::make_unique<KRBinaryFile>(pathW(name), "rb");
        EXPECT_TRUE(in->isOpen());
        return in;
    }
};

// Element i holds the value i, so any transposed or shifted element shows up. Type 4 is set so
// that reading back type 6 proves the type is not stored.
KRMatrix4f countingMatrix() {
    KRMatrix4f m;
    for (int i = 0; i < 16; ++i) {
        m.m[i] = static_cast<float>(i);
    }
    m.setMatrixType(4);
    return m;
}

TEST_F(KRBinaryFileMathTest, layoutIsByteExactAndReadsBack) {
    const KRMatrix4f matrix = countingMatrix();
    const std::string bytes = writeWith("math.bin", [&](KRBinaryFile& f) {
        EXPECT_TRUE(f.writeVec2f(KRVec2f(1.0f, -2.0f)));
        EXPECT_TRUE(f.writeVec3f(KRVec3f(3.0f, 4.0f, 5.0f)));
        EXPECT_TRUE(f.writeVec3d(KRVec3d(0.5, -0.25, 8.0)));
        EXPECT_TRUE(f.writeVec2i(KRVec2i(-1, 7)));
        EXPECT_TRUE(f.writeColor3ub(KRColor3ub(1, 2, 3)));
        EXPECT_TRUE(f.writeColor4ub(KRColor4ub(4, 5, 6, 7)));
        EXPECT_TRUE(f.writeColor3f(KRColor3f(0.1f, 0.2f, 0.3f)));
        EXPECT_TRUE(f.writeColor4f(KRColor4f(0.4f, 0.5f, 0.6f, 0.7f)));
        EXPECT_TRUE(f.writeMatrix4f(matrix));
        EXPECT_TRUE(f.writePlane(KRPlane(KRVec3f(0.0f, 0.0f, 1.0f), -2.5f)));
        EXPECT_TRUE(f.writeBBox3f(KRBBox3f(KRVec3f(-1.0f, -2.0f, -3.0f), KRVec3f(1.0f, 2.0f, 3.0f))));
    });
    KRTestBytes expected;
    expected.f32(1.0f).f32(-2.0f);
    expected.f32(3.0f).f32(4.0f).f32(5.0f);
    expected.f64(0.5).f64(-0.25).f64(8.0);
    expected.i32(-1).i32(7);
    // The byte colours take 3 and 4 bytes with no padding, so the fields after them are not
    // aligned.
    expected.u8(1).u8(2).u8(3);
    expected.u8(4).u8(5).u8(6).u8(7);
    expected.f32(0.1f).f32(0.2f).f32(0.3f);
    expected.f32(0.4f).f32(0.5f).f32(0.6f).f32(0.7f);
    // Column-major storage order, no type.
    for (int i = 0; i < 16; ++i) {
        expected.f32(static_cast<float>(i));
    }
    expected.f32(0.0f).f32(0.0f).f32(1.0f).f32(-2.5f);
    expected.f32(-1.0f).f32(-2.0f).f32(-3.0f).f32(1.0f).f32(2.0f).f32(3.0f);
    // Adds up the size of each field, 191 bytes in total, as a check on the hand-built buffer
    // itself.
    EXPECT_EQ(8u + 12 + 24 + 8 + 3 + 4 + 12 + 16 + 64 + 16 + 24, expected.bytes().size());
    EXPECT_EQ(expected.bytes(), bytes);

    auto in = openBytes("math.bin", bytes);
    KRVec2f v2;
    KRVec3f v3;
    KRVec3d v3d;
    KRVec2i v2i;
    KRColor3ub c3;
    KRColor4ub c4;
    KRColor3f c3f;
    KRColor4f c4f;
    KRMatrix4f m;
    KRPlane plane;
    KRBBox3f box;
    // The && chain stops at the first failed read, so later variables keep their defaults and the
    // checks below fail along with it.
    EXPECT_TRUE(in->readVec2f(v2) && in->readVec3f(v3) && in->readVec3d(v3d) && in->readVec2i(v2i) &&
                in->readColor3ub(c3) && in->readColor4ub(c4) && in->readColor3f(c3f) && in->readColor4f(c4f) &&
                in->readMatrix4f(m) && in->readPlane(plane) && in->readBBox3f(box));
    // Exact comparison is right even for values such as 0.1f, because the bits are stored
    // unconverted.
    EXPECT_EQ(KRVec2f(1.0f, -2.0f), v2);
    EXPECT_EQ(KRVec3f(3.0f, 4.0f, 5.0f), v3);
    EXPECT_EQ(KRVec3d(0.5, -0.25, 8.0), v3d);
    EXPECT_EQ(KRVec2i(-1, 7), v2i);
    EXPECT_EQ(KRColor3ub(1, 2, 3), c3);
    EXPECT_EQ(KRColor4ub(4, 5, 6, 7), c4);
    EXPECT_EQ(KRColor3f(0.1f, 0.2f, 0.3f), c3f);
    EXPECT_EQ(KRColor4f(0.4f, 0.5f, 0.6f, 0.7f), c4f);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(matrix.m[i], m.m[i]);
    }
    EXPECT_EQ(6, m.getMatrixType());
    EXPECT_EQ(KRVec3f(0.0f, 0.0f, 1.0f), plane.m_normal);
    EXPECT_EQ(-2.5f, plane.m_d);
    EXPECT_EQ(KRVec3f(-1.0f, -2.0f, -3.0f), box.m_min);
    EXPECT_EQ(KRVec3f(1.0f, 2.0f, 3.0f), box.m_max);
}

// The type becomes 6 even though the read fails, while the elements keep their identity values.
// Callers therefore cannot take an unchanged type as a sign of failure.
TEST_F(KRBinaryFileMathTest, readMatrixMarksTheMatrixGeneralEvenWhenClosed) {
    KRBinaryFile closed;
    KRMatrix4f m;
    EXPECT_FALSE(closed.readMatrix4f(m));
    EXPECT_EQ(6, m.getMatrixType());
    EXPECT_EQ(1.0f, m.m[0]);
    EXPECT_FALSE(closed.writeVec3f(KRVec3f()));
}

TEST_F(KRBinaryFileMathTest, shortReadsKeepTheBytesRead) {
    // Six of the twelve bytes are present: x is complete, y gets only two bytes and is left
    // unchecked, and z keeps its old 3.
    auto in = openBytes("short.bin", KRTestBytes().f32(9.0f).u8(0).u8(0).bytes());
    KRVec3f v(1.0f, 2.0f, 3.0f);
    EXPECT_FALSE(in->readVec3f(v));
    EXPECT_EQ(9.0f, v.x);
    EXPECT_EQ(3.0f, v.z);

    // A plane whose offset is missing: the normal was transferred.
    auto plane = openBytes("plane.bin", KRTestBytes().f32(1.0f).f32(0.0f).f32(0.0f).u8(1).bytes());
    KRPlane p(KRVec3f(), 5.0f);
    EXPECT_FALSE(plane->readPlane(p));
    EXPECT_EQ(KRVec3f(1.0f, 0.0f, 0.0f), p.m_normal);
}

TEST_F(KRBinaryFileMathTest, valueArraysOfMathTypesRoundTrip) {
    const KRArray<KRVec3f> points{KRVec3f(1, 2, 3), KRVec3f(4, 5, 6)};
    const KRArray<KRVec2f> uvs{KRVec2f(0.5f, 0.25f)};
    const KRArray<KRColor3ub> rgb{KRColor3ub(1, 2, 3), KRColor3ub(4, 5, 6)};
    const KRArray<KRColor4ub> rgba{KRColor4ub(9, 8, 7, 6)};
    const std::string bytes = writeWith("arrays.bin", [&](KRBinaryFile& f) {
        EXPECT_TRUE(f.writeArray(points));
        EXPECT_TRUE(f.writeArray(uvs));
        EXPECT_TRUE(f.writeArray(rgb));
        EXPECT_TRUE(f.writeArray(rgba));
    });
    // Each array costs 8 bytes ahead of its tightly packed elements: 8 + 2*12, 8 + 8, 8 + 2*3 and
    // 8 + 4, which is 74.
    EXPECT_EQ(8u + 24 + 8 + 8 + 8 + 6 + 8 + 4, bytes.size());

    auto in = openBytes("arrays.bin", bytes);
    KRArray<KRVec3f> readPoints;
    KRArray<KRVec2f> readUvs;
    KRArray<KRColor3ub> readRgb;
    KRArray<KRColor4ub> readRgba;
    // ASSERT stops the test here and at the size checks, since indexing an array that was not
    // filled would be out of range.
    ASSERT_TRUE(in->readArray(readPoints) && in->readArray(readUvs) && in->readArray(readRgb) &&
                in->readArray(readRgba));
    ASSERT_EQ(2, readPoints.size());
    // Comparing the second element also catches a wrong element stride, which the first would
    // hide.
    EXPECT_EQ(points[1], readPoints[1]);
    ASSERT_EQ(1, readUvs.size());
    EXPECT_EQ(uvs[0], readUvs[0]);
    ASSERT_EQ(2, readRgb.size());
    EXPECT_EQ(rgb[1], readRgb[1]);
    ASSERT_EQ(1, readRgba.size());
    EXPECT_EQ(rgba[0], readRgba[0]);
}

}  // namespace
