#pragma once

#include "framework3d/mesh/KRMesh.h"

#include <memory>

// Meshes carrying every part the mesh files store, for the round trips of
// the file formats.
namespace KRMeshFileFixtures {

// A triangle (the triangulated cube), quad (the cube) or n-gon (a triangle, a
// quad and a pentagon) mesh with polygon groups, material ids, smoothing
// groups, RGBA vertex colours, hard edges per edge, a current UV set, normals
// given as data and one guide curve with point normals.
std::unique_ptr<KRMesh> makeDecoratedMesh(_KRMeshType type);

}  // namespace KRMeshFileFixtures
