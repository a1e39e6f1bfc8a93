#pragma once

#include "framework/core/KRArray.h"
#include "remesher/param/KRSparseMatrix.h"
#include "remesher/param/KRSparseMatrixDyn.h"

#include <cmath>
#include <random>
#include <vector>

// Small dense systems turned into the sparse forms the solvers take.
namespace KRSolverTestSystems {

typedef std::vector<std::vector<double>> Dense;

// The non-zero entries of a square matrix, row-major, normalized lines.
inline KRSparseMatrixDyn<double> dynOf(const Dense& a, bool symmetric = true) {
    KRSparseMatrixDyn<double> m;
    m.nRows = m.nCols = static_cast<int>(a.size());
    m.symmetric = symmetric;
    m.lines.resize(m.nRows);
    for (int r = 0; r < m.nRows; ++r) {
        for (int c = 0; c < m.nCols; ++c) {
            if (a[r][c] != 0.0) {
                m.lines[r].cells.push_back(KRIndexAndValueCell<double>(c, a[r][c]));
            }
        }
    }
    return m;
}

inline KRSparseMatrix<double> compressedOf(const Dense& a) {
    KRSparseMatrix<double> m;
    m.nRows = m.nCols = static_cast<int>(a.size());
    m.symmetric = true;
    for (int r = 0; r < m.nRows; ++r) {
        for (int c = 0; c < m.nCols; ++c) {
            if (a[r][c] != 0.0) {
                m.indices.push_back(c);
                m.values.push_back(a[r][c]);
            }
        }
        m.lineStarts.push_back(static_cast<int>(m.indices.size()));
    }
    return m;
}

// A random sparse symmetric positive-definite matrix: B^t B + n I with a
// sparse B.
inline Dense randomSPD(int n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::uniform_int_distribution<int> column(0, n - 1);
    Dense b(n, std::vector<double>(n, 0.0));
    for (int r = 0; r < n; ++r) {
        for (int k = 0; k < 3; ++k) {
            b[r][column(random)] = value(random);
        }
    }
    Dense a(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            for (int r = 0; r < n; ++r) {
                a[i][j] += b[r][i] * b[r][j];
            }
        }
        a[i][i] += n;
    }
    return a;
}

inline KRArray<double> randomVector(int n, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-10.0, 10.0);
    KRArray<double> v(n);
    for (double& x : v) {
        x = value(random);
    }
    return v;
}

inline double norm(const KRArray<double>& v) {
    double sum = 0.0;
    for (const double x : v) {
        sum += x * x;
    }
    return std::sqrt(sum);
}

// |b - A x| / |b|.
inline double relativeResidual(const Dense& a, const KRArray<double>& x, const KRArray<double>& b) {
    KRArray<double> r(b);
    for (size_t i = 0; i < a.size(); ++i) {
        for (size_t j = 0; j < a.size(); ++j) {
            r[i] -= a[i][j] * x[j];
        }
    }
    return norm(r) / norm(b);
}

// The path Laplacian of n unknowns plus weight on the two end diagonals.
inline Dense chainSystem(int n, double endWeight) {
    Dense a(n, std::vector<double>(n, 0.0));
    for (int i = 0; i + 1 < n; ++i) {
        a[i][i] += 1;
        a[i + 1][i + 1] += 1;
        a[i][i + 1] -= 1;
        a[i + 1][i] -= 1;
    }
    a[0][0] += endWeight;
    a[n - 1][n - 1] += endWeight;
    return a;
}

// The Laplacian of a side x side grid of unknowns (row by row), each linked
// to its right and lower neighbours.
inline Dense gridSystem(int side) {
    const int n = side * side;
    Dense a(n, std::vector<double>(n, 0.0));
    auto link = [&](int p, int q) {
        a[p][p] += 1;
        a[q][q] += 1;
        a[p][q] -= 1;
        a[q][p] -= 1;
    };
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            if (c + 1 < side) {
                link(r * side + c, r * side + c + 1);
            }
            if (r + 1 < side) {
                link(r * side + c, (r + 1) * side + c);
            }
        }
    }
    return a;
}

}  // namespace KRSolverTestSystems
