#pragma once

// A rotation quaternion as a plain record, scalar part first. Its address is
// handed to KRMatrixCode as an array of four elements (w, x, y, z); it has no
// operations of its own.
struct KRQuaternion {
    float w;
    float x;
    float y;
    float z;
};

// The same record in double precision.
struct KRQuaternionD {
    double w;
    double x;
    double y;
    double z;
};
