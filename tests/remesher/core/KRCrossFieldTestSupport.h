#pragma once

#include "KRAutoRetopoTestSupport.h"
#include "KRFieldPhasesOnly.h"
#include "KRMeshSphereFixture.h"
#include "remesher/core/KRCurvatureDirAlgo.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

// Analytic surfaces as small triangle meshes and a part that runs the local
// field and the cross field on one of them, for the tests of the curvature
// directions and the cross field.
namespace KRCrossFieldTestSupport {

using KRAutoRetopoTestSupport::triangleMesh;

// A (u, v) grid of nu x nv cells over [0, 1]^2 mapped by f, each cell cut in
// two triangles; wrapU (wrapV) closes the grid along u (v).
inline std::unique_ptr<KRMesh> gridSurface(int nu, int nv, bool wrapU, bool wrapV,
                                           const std::function<KRVec3f(double, double)>& f) {
    const int cu = wrapU ? nu : nu + 1;
    const int cv = wrapV ? nv : nv + 1;
    KRArray<KRVec3f> positions;
    for (int j = 0; j < cv; ++j) {
        for (int i = 0; i < cu; ++i) {
            positions.push_back(f(static_cast<double>(i) / nu, static_cast<double>(j) / nv));
        }
    }
    const auto id = [&](int i, int j) { return (j % cv) * cu + (i % cu); };
    KRArray<int> corners;
    for (int j = 0; j < nv; ++j) {
        for (int i = 0; i < nu; ++i) {
            for (const int k : {id(i, j), id(i + 1, j), id(i + 1, j + 1), id(i, j), id(i + 1, j + 1), id(i, j + 1)}) {
                corners.push_back(k);
            }
        }
    }
    return triangleMesh(positions, corners);
}

// An open cylinder of radius r and height h around the z axis, outwards.
inline std::unique_ptr<KRMesh> cylinder(int around, int along, float r, float h) {
    return gridSurface(around, along, true, false, [=](double u, double v) {
        return KRVec3f(static_cast<float>(r * std::cos(2 * M_PI * u)), static_cast<float>(r * std::sin(2 * M_PI * u)),
                       static_cast<float>(h * v));
    });
}

// A torus around the z axis, outwards.
inline std::unique_ptr<KRMesh> torus(int along, int around, float major, float minor) {
    return gridSurface(along, around, true, true, [=](double u, double v) {
        const double a = 2 * M_PI * u;
        const double b = 2 * M_PI * v;
        const double d = major + minor * std::cos(b);
        return KRVec3f(static_cast<float>(d * std::cos(a)), static_cast<float>(d * std::sin(a)),
                       static_cast<float>(minor * std::sin(b)));
    });
}

// The saddle z = x y over [-s, s]^2.
inline std::unique_ptr<KRMesh> saddle(int n, float s) {
    return gridSurface(n, n, false, false, [=](double u, double v) {
        const double x = s * (2 * u - 1);
        const double y = s * (2 * v - 1);
        return KRVec3f(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x * y));
    });
}

// A sphere of the given radius, scaled by (sx, sy, sz) into an ellipsoid.
inline std::unique_ptr<KRMesh> ellipsoid(int rings, int segments, float sx, float sy, float sz) {
    auto mesh = std::make_unique<KRMesh>();
    KRMeshSphereFixture::fillSphere(*mesh, rings, segments, 1.0f);
    KRArray<KRVec3f> positions = mesh->getVerticesArray();
    for (KRVec3f& p : positions) {
        p = KRVec3f(p.x * sx, p.y * sy, p.z * sz);
    }
    mesh->setVertices(KRStaticArray<KRVec3f>(positions.begin(), positions.end()));
    return mesh;
}

// The unit-sided cube centred on the origin, each face an n x n grid,
// vertices shared along the cube's edges, faces outwards; with an even n it
// is mirror symmetric about x = 0, y = 0 and z = 0.
inline std::unique_ptr<KRMesh> cube(int n) {
    KRArray<KRVec3f> positions;
    KRArray<int> corners;
    std::map<std::tuple<int, int, int>, int> index;
    const auto vertex = [&](const KRVec3f& p) {
        const auto key =
            std::make_tuple(static_cast<int>(std::lround(p.x * 2 * n)), static_cast<int>(std::lround(p.y * 2 * n)),
                            static_cast<int>(std::lround(p.z * 2 * n)));
        const auto found = index.find(key);
        if (found != index.end()) {
            return found->second;
        }
        positions.push_back(p);
        return index[key] = static_cast<int>(positions.size()) - 1;
    };
    for (int axis = 0; axis < 3; ++axis) {
        for (const float side : {-0.5f, 0.5f}) {
            const auto point = [&](int i, int j) {
                const float a = -0.5f + static_cast<float>(i) / n;
                const float b = -0.5f + static_cast<float>(j) / n;
                KRVec3f p;
                p[axis] = side;
                p[(axis + 1) % 3] = side > 0 ? a : b;
                p[(axis + 2) % 3] = side > 0 ? b : a;
                return vertex(p);
            };
            for (int j = 0; j < n; ++j) {
                for (int i = 0; i < n; ++i) {
                    // Diagonals towards the face centre keep the mesh
                    // symmetric about the three middle planes.
                    const bool rising = (2 * i + 1 - n) * (2 * j + 1 - n) > 0;
                    const int a = point(i, j);
                    const int b = point(i + 1, j);
                    const int c = point(i + 1, j + 1);
                    const int d = point(i, j + 1);
                    const int split[2][6] = {{a, b, d, b, c, d}, {a, b, c, a, c, d}};
                    for (const int k : split[rising ? 1 : 0]) {
                        corners.push_back(k);
                    }
                }
            }
        }
    }
    return triangleMesh(positions, corners);
}

// The field phases' remesher, with hooks on the rounding of the cross-field
// solve: afterSmoothRound runs after the remesher's own choice of each
// round; smoothRoundingDone, when set, answers whether the remesher hears of
// the round's update.
class FieldPhasesOnly : public KRFieldPhasesOnly {
public:
    std::function<void(KRChooseVarsToRoundEvent<double>&)> afterSmoothRound;
    std::function<bool(KRRoundingDoneEvent<double>&)> smoothRoundingDone;

    void onChooseVarsToRound_SmoothVF_AddEquationIterMethod(KRChooseVarsToRoundEvent<double>& event) override {
        KRFieldPhasesOnly::onChooseVarsToRound_SmoothVF_AddEquationIterMethod(event);
        if (afterSmoothRound) {
            afterSmoothRound(event);
        }
    }
    void onRoundingDone_SmoothVF(KRRoundingDoneEvent<double>& event) override {
        if (!smoothRoundingDone || smoothRoundingDone(event)) {
            KRFieldPhasesOnly::onRoundingDone_SmoothVF(event);
        }
    }
};

// One part of a remesher over a mesh, with its base target edge length,
// without symmetry.
class PartRun {
public:
    PartRun(std::unique_ptr<KRMesh> mesh, float baseTEL) : part(new ARA_SubMeshData(&algo)) {
        part->partIndex = 0;
        part->inputRefMesh = mesh.release();
        part->baseTEL = baseTEL;
        algo.subMeshes.push_back(part);
        // As the driver's symmetry mode leaves it when no symmetry is asked.
        local().symmetryUse = 0;
        local().setMesh(part->inputRefMesh, true);
    }
    KRCurvatureDirAlgo& local() { return *part->curvatureDirAlgo; }
    const KRMesh& mesh() const { return *part->inputRefMesh; }
    KRPartOutcome runLocalField(bool symmetry, bool followBorders) {
        return local().buildCurvaturesForRetopo(symmetry, followBorders);
    }
    KRPartOutcome runCrossField() { return algo.computeSmoothVF(*part); }

    FieldPhasesOnly algo;
    ARA_SubMeshData* part;
};

// The field direction of triangle t.
inline KRVec3f fieldDirection(const ARA_SubMeshData& part, int t) {
    const float a = part.triFieldAngles[t];
    return part.triRefDirs[t] * std::cos(a) + part.triRefDirsOrtho[t] * std::sin(a);
}

// The centre of triangle t.
inline KRVec3f centre(const KRMesh& mesh, int t) {
    const KRArray<int>& c = mesh.getCornerIndices();
    const KRStaticArray<KRVec3f>& p = mesh.getPositions();
    return (p[c[3 * t]] + p[c[3 * t + 1]] + p[c[3 * t + 2]]) / 3.0f;
}

}  // namespace KRCrossFieldTestSupport
