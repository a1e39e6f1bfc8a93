// The vertex colour map between its RGB and RGBA forms.

#include "framework3d/maps/KRMeshMapServer.h"

#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"

namespace {

// Null also when the map exists with the other colour type: getMapArray answers for the exact
// element type only. The conversions below rely on that to tell the two forms apart.
template <typename T>
const KRArray<T>* vertexColors(const KRMesh& mesh) {
    return mesh.getMeshMaps().getMapArray<T>(KRMeshMaps::s_polypaintMapId);
}

// The map object is replaced: its settings are those of a new map.
template <typename T>
void replaceVertexColors(KRMesh& mesh, KRArray<T>& values) {
    KRMeshMaps& maps = mesh.getMeshMapsForModif();
    // values is the caller's own array, not the map's, so it outlives the deletion. The target of
    // the new map is then deduced from its count.
    maps.deleteMap(KRMeshMaps::s_polypaintMapId);
    maps.easySwapMap<T>(KRMeshMaps::s_polypaintMapId, values, KRMeshMapBase::kTargetNone, nullptr);
}

}  // namespace

bool KRMeshMapServer::convertVertexColorsMapToColor3ub(KRArray<KRColor3ub>& out, const KRMesh& mesh) {
    const KRArray<KRColor4ub>* rgba = vertexColors<KRColor4ub>(mesh);
    if (rgba == nullptr) {
        return false;
    }
    out.resize(rgba->size());
    for (long long i = 0; i < rgba->size(); ++i) {
        const KRColor4ub& c = (*rgba)[i];
        out[i] = KRColor3ub(c.r, c.g, c.b);
    }
    return true;
}

bool KRMeshMapServer::convertVertexColorsMapToColor4ub(KRArray<KRColor4ub>& out, const KRMesh& mesh) {
    const KRArray<KRColor3ub>* rgb = vertexColors<KRColor3ub>(mesh);
    if (rgb == nullptr) {
        return false;
    }
    out.resize(rgb->size());
    for (long long i = 0; i < rgb->size(); ++i) {
        // The RGB source has no alpha, so the element keeps the one it holds after the resize.
        out[i].setRGBA((*rgb)[i], out[i].a);
    }
    return true;
}

// The result points either into the mesh's own map, with out unused, or at out; it lasts no longer
// than the one it points at.
const KRArray<KRColor4ub>* KRMeshMapServer::getVertexColorsAsColor4ub(const KRMesh& mesh, KRArray<KRColor4ub>& out) {
    const KRArray<KRColor4ub>* rgba = vertexColors<KRColor4ub>(mesh);
    if (rgba != nullptr) {
        return rgba;
    }
    return convertVertexColorsMapToColor4ub(out, mesh) ? &out : nullptr;
}

// True also when there was no RGB map to convert; the mesh is then left as it was.
bool KRMeshMapServer::convertVertexColorsMapToColor4ub(KRMesh& mesh) {
    KRArray<KRColor4ub> rgba;
    if (convertVertexColorsMapToColor4ub(rgba, mesh)) {
        replaceVertexColors(mesh, rgba);
    }
    return true;
}

bool KRMeshMapServer::convertVertexColorsMapToColor3ub(KRMesh& mesh) {
    KRArray<KRColor3ub> rgb;
    if (convertVertexColorsMapToColor3ub(rgb, mesh)) {
        replaceVertexColors(mesh, rgb);
    }
    return true;
}
