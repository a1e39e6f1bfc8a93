#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRColor3ub.h"
#include "framework/math/KRColor4ub.h"

class KRBoolArray;
class KRMesh;
class KRMeshMaps;
class KRMeshTopology;

// Conversions between the standard maps of a mesh's map container: per-face
// polygroups, material ids and smoothing-group masks against regions and
// per-edge hard edges, and the vertex colours between their RGB and RGBA
// forms.
//
// The region pair carries material ids and smoothing groups through a
// remeshing run by way of the polygroups, the face map the remesher transfers
// to its result: before the run buildPolygroupsFromLoadedMaps replaces the
// polygroups by regions that no polygroup, material or smoothing border
// crosses and records what each region had; smoothing creases inside a region
// become hard edges. After the run buildLoadedMapsFromPolygroups gives the
// result its maps back from the regions and the record.
//
// Results are installed into the container by swapping; nothing is logged.
class KRMeshMapServer {
public:
    KRMeshMapServer() = delete;

    // What each region had, indexed by region number (the new polygroup of
    // its faces): the values of the region's lowest-numbered face. An array
    // is filled only when the mesh had that map. One record per run.
    struct KRPolygroupsBindings {
        KRArray<int> groupPolygroups;
        KRArray<int> groupMaterialIds;
        // The polygroups were made as a copy of the material ids (the mesh
        // had neither polygroups nor smoothing groups).
        bool polygroupsFromMaterialIds = false;
        KRArray<unsigned int> groupSmoothingGroups;
    };

    // Sets (never clears) the flag of every edge whose faces disagree in
    // smoothing group: an edge with two uses or more is a crease at the first
    // use whose face shares no bit with the first use's face. A border edge
    // never is. Mask 0 (a face without a mask in groups counts as one) is
    // "not smoothed", as OBJ's "s off" and FBX's flat faces write it: flat
    // shading says nothing of where the surface bends, so an edge with a
    // mask-0 face on either side is never a crease. flags is sized to the
    // edge count.
    static bool buildEdgeCreaseFromSmoothingGroups(KRBoolArray& flags, const KRArray<unsigned int>& groups,
                                                   const KRMeshTopology& topology);
    // The same for shading, as programs that read the groups light a mesh:
    // an edge is sharp where its faces share no bit, so a face of mask 0
    // has every inner edge sharp.
    static bool buildShadingBreaksFromSmoothingGroups(KRBoolArray& flags, const KRArray<unsigned int>& groups,
                                                      const KRMeshTopology& topology);
    // A copy of the int polygroups installed as the material ids (not made
    // current), and the other way; false when the source map is missing.
    static bool makeMaterialIdsFromPolygroups(KRMeshMaps& maps);
    static bool makePolygroupsFromMaterialIds(KRMeshMaps& maps);

    // Regions as polygroups, the record filled, creases inside regions as
    // hard edges. False, nothing changed, when the mesh has neither material
    // ids nor smoothing groups.
    static bool buildPolygroupsFromLoadedMaps(KRMesh& mesh, KRPolygroupsBindings& bindings);
    // Material ids, polygroups and smoothing groups rebuilt from the region
    // numbers the mesh's polygroups hold; a region outside a record array
    // gives 0. False when the mesh has no int polygroups map.
    static bool buildLoadedMapsFromPolygroups(KRMesh& mesh, const KRPolygroupsBindings& bindings);

    // The vertex colour map is the first map "vtxcolors", whatever its target.
    // out gets the RGB of an RGBA map; false, out unchanged, otherwise.
    static bool convertVertexColorsMapToColor3ub(KRArray<KRColor3ub>& out, const KRMesh& mesh);
    // out, sized to an RGB map (added entries opaque black), takes its RGB and
    // keeps its alpha; false, out unchanged, otherwise.
    static bool convertVertexColorsMapToColor4ub(KRArray<KRColor4ub>& out, const KRMesh& mesh);
    // The map's own values when it is RGBA, else out converted from RGB; null
    // when neither. Valid until the map or out changes.
    static const KRArray<KRColor4ub>* getVertexColorsAsColor4ub(const KRMesh& mesh, KRArray<KRColor4ub>& out);
    // Replace an RGB map by a new RGBA one (alpha 255), or an RGBA map by an
    // RGB one; nothing in any other case. Always true.
    static bool convertVertexColorsMapToColor4ub(KRMesh& mesh);
    static bool convertVertexColorsMapToColor3ub(KRMesh& mesh);
};
