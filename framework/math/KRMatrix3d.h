#pragma once

// A 3x3 matrix of doubles, column-major (row r, column c at m[3c + r]), with
// a matrix-type field. The double counterpart of KRMatrix3f; it has no
// operations of its own and is handed to KRMatrixCode as m.
// Constructed without values it is the identity with type 0.
class KRMatrix3d {
public:
    double m[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    int m_matrixType = 0;
};
