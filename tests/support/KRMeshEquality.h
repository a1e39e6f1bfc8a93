#pragma once

#include "framework3d/mesh/KRMesh.h"

#include <string>

// Compares two meshes by value with GoogleTest expectations, part by part,
// for the round trips of the file formats. Each format stores some parts
// only: the switches say which ones to compare.
namespace KRMeshEquality {

struct Parts {
    // Every UV set (else only the current one).
    bool allUVSets = true;
    // Every map by id, target, class and values (the hard edges compared per
    // edge, whatever form each side holds them in).
    bool maps = true;
    // Normals given as data.
    bool givenNormals = true;
    // Curves: points, type, strength, influence radius; with allCurveFields
    // every stored field; with curveNormals the point normals.
    bool curves = true;
    bool curveNormals = true;
    bool allCurveFields = true;
    bool selections = true;
    // The symmetry detection settings.
    bool symmetryInputs = true;
};

void expectSameMesh(const KRMesh& expected, const KRMesh& actual, const Parts& parts, const std::string& context);

}  // namespace KRMeshEquality
