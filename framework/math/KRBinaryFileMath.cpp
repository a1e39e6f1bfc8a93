// The KRBinaryFile members that transfer the math value types. They live in
// the math library because it builds on the core library, where the rest of
// KRBinaryFile is defined.
//
// Each value goes in its memory form in one transfer; planes and boxes in
// two, one per part. A short read leaves the bytes that were read in the
// target.

#include "framework/core/KRBinaryFile.h"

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

#include <type_traits>

namespace {

// The stored widths of the layout; each type must be exactly its fields.
static_assert(sizeof(KRVec2f) == 8 && sizeof(KRVec3f) == 12 && sizeof(KRVec3d) == 24 && sizeof(KRVec2i) == 8,
              "vectors are stored as their packed components");
static_assert(sizeof(KRColor3ub) == 3 && sizeof(KRColor4ub) == 4 && sizeof(KRColor3f) == 12 && sizeof(KRColor4f) == 16,
              "colours are stored as their packed channels");
static_assert(sizeof(KRMatrix4f::m) == 64, "a matrix is stored as its 16 floats");
static_assert(std::is_trivially_copyable<KRVec3f>::value && std::is_trivially_copyable<KRVec3d>::value &&
                  std::is_trivially_copyable<KRColor4f>::value,
              "math values are transferred by their bytes");

}  // namespace

bool KRBinaryFile::writeVec2f(const KRVec2f& v) { return writeBytes(&v, sizeof(v)); }

bool KRBinaryFile::readVec2f(KRVec2f& v) const { return readBytes(&v, sizeof(v)); }

bool KRBinaryFile::writeVec3f(const KRVec3f& v) { return writeBytes(&v, sizeof(v)); }

bool KRBinaryFile::readVec3f(KRVec3f& v) const { return readBytes(&v, sizeof(v)); }

bool KRBinaryFile::writeVec3d(const KRVec3d& v) { return writeBytes(&v, sizeof(v)); }

bool KRBinaryFile::readVec3d(KRVec3d& v) const { return readBytes(&v, sizeof(v)); }

bool KRBinaryFile::writeVec2i(const KRVec2i& v) { return writeBytes(&v, sizeof(v)); }

bool KRBinaryFile::readVec2i(KRVec2i& v) const { return readBytes(&v, sizeof(v)); }

bool KRBinaryFile::writeColor3ub(const KRColor3ub& c) { return writeBytes(&c, sizeof(c)); }

bool KRBinaryFile::readColor3ub(KRColor3ub& c) const { return readBytes(&c, sizeof(c)); }

bool KRBinaryFile::writeColor4ub(const KRColor4ub& c) { return writeBytes(&c, sizeof(c)); }

bool KRBinaryFile::readColor4ub(KRColor4ub& c) const { return readBytes(&c, sizeof(c)); }

bool KRBinaryFile::writeColor3f(const KRColor3f& c) { return writeBytes(&c, sizeof(c)); }

bool KRBinaryFile::readColor3f(KRColor3f& c) const { return readBytes(&c, sizeof(c)); }

bool KRBinaryFile::writeColor4f(const KRColor4f& c) { return writeBytes(&c, sizeof(c)); }

bool KRBinaryFile::readColor4f(KRColor4f& c) const { return readBytes(&c, sizeof(c)); }

bool KRBinaryFile::writeMatrix4f(const KRMatrix4f& m) { return writeBytes(m.m, sizeof(m.m)); }

// The stored floats say nothing of the matrix's kind: mark it general so that
// no shortcut is taken on it.
bool KRBinaryFile::readMatrix4f(KRMatrix4f& m) const {
    m.setMatrixType(6);
    return readBytes(m.m, sizeof(m.m));
}

bool KRBinaryFile::writePlane(const KRPlane& p) { return writeVec3f(p.m_normal) && writeFloat(p.m_d); }

bool KRBinaryFile::readPlane(KRPlane& p) const { return readVec3f(p.m_normal) && readBytes(&p.m_d, sizeof(p.m_d)); }

bool KRBinaryFile::writeBBox3f(const KRBBox3f& b) { return writeVec3f(b.m_min) && writeVec3f(b.m_max); }

bool KRBinaryFile::readBBox3f(KRBBox3f& b) const { return readVec3f(b.m_min) && readVec3f(b.m_max); }
