#include "algo/editing/KRFaceGroups.h"

#include "framework3d/mesh/KRMesh.h"

#include <algorithm>

KRArrayByBlocs<int> KRFaceGroups::groupByKey(const KRArray<int>& keys, const KRArray<int>& values, int numKeys) {
    KRArrayByBlocs<int> groups(numKeys, 0);
    for (const int key : keys) {
        if (key >= 0) {
            ++groups.offsets[key + 1];
        }
    }
    for (int k = 0; k < numKeys; ++k) {
        groups.offsets[k + 1] += groups.offsets[k];
    }
    groups.items.resize(groups.offsets[numKeys], -1);
    KRArray<int> next(groups.offsets.begin(), groups.offsets.end());
    for (long long i = 0; i < keys.size(); ++i) {
        if (keys[i] >= 0) {
            groups.items[next[keys[i]]++] = values[i];
        }
    }
    return groups;
}

KRArrayByBlocs<int> KRFaceGroups::facesOfVertices(const KRMesh& mesh) {
    KRArray<int> vertices;
    KRArray<int> faces;
    for (int f = 0; f < mesh.getNumFaces(); ++f) {
        for (const int v : mesh.getFaceVertices(f)) {
            vertices.push_back(v);
            faces.push_back(f);
        }
    }
    return groupByKey(vertices, faces, mesh.getNumVertices());
}

KRArray<int> KRFaceGroups::faceStar(const KRMesh& mesh, const KRArrayByBlocs<int>& facesOfVertex, int f) {
    KRArray<int> star(1, f);
    for (const int v : mesh.getFaceVertices(f)) {
        for (const int g : facesOfVertex.getBloc(v)) {
            if (std::find(star.begin(), star.end(), g) == star.end()) {
                star.push_back(g);
            }
        }
    }
    return star;
}
