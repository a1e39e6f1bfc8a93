#pragma once

// How a face storage lays out its faces.
//   0 n-gons: face f is corners faceStarts[f] .. faceStarts[f+1] - 1
//   1 all quads: face f is corners 4f .. 4f+3
//   2 all triangles: face f is corners 3f .. 3f+2
//   3 only in edit descriptions: keep the mesh's current type
typedef int _KRMeshType;

constexpr _KRMeshType kKRNGonMeshType = 0;
constexpr _KRMeshType kKRQuadMeshType = 1;
constexpr _KRMeshType kKRTriMeshType = 2;
constexpr _KRMeshType kKRKeepMeshType = 3;
