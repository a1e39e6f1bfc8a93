#pragma once

#include "framework/core/KRBoolArray.h"
#include "framework/core/KRStringC.h"

#include <memory>

class KRMesh;

// The shading the artist gave a file run's input, read before the run drops
// the maps it does not follow, and given to the result: smooth faces stay
// smooth, flat faces flat, and sharp edges stay sharp where the result has
// edges along them.
//
// The input's shading comes from whatever the file carried, all of it
// together:
// - smoothing groups: group 0 is flat, and two smooth faces whose groups
//   share no bit meet at a sharp edge;
// - hard edges: two faces meet at a sharp edge where it is hard (files that
//   store smoothing per edge also mark every edge of a flat face);
// - normals given with the mesh: two faces whose normals differ at an edge
//   they share meet at a sharp edge.
// The faces joined across edges where the shading does not break make
// regions: a region is smooth when one of its faces leans away from its
// corners' normals, else flat; without normals the smoothing groups say it,
// and without either a region is smooth when it holds more than one face.
// A planar smooth region within sharp edges so reads as flat: it looks the
// same. Normals decide over groups, as readers light a mesh by them: an OBJ
// with "s 1" beside its "vn" reads as the FBX of the same scene.
// An input without any of them is read as its format's readers show it
// (an OBJ without "s" lines flat, an FBX without normals smooth), so the
// result, which carries its shading, looks as the input did.
//
// The remesher follows the edges where the shading breaks beside a smooth
// face (sharp edges, and the borders of flat regions), whatever their
// angle: the result then has edges along them to carry the shading. Breaks
// between two flat faces are left to the hard-edge detection, as following
// them would cut a flat mesh into its faces; so are the borders of regions
// smaller than a quad of the result, which no quad can fit in, unless they
// chain into a curve long enough for quads to lie along (slivers aside).
//
// The result gets the input's shading by place: each face the shading of
// the input face nearest its centre, each edge between smooth faces sharp
// when its ends and its middle lie near sharp edges of the input. Only an
// input shaded in more than one way keeps a copy of its faces for that.
// The result's own hard edges (those the remesher followed: the detected
// ones as much as the input's) become no sharp edge unless the caller asks
// for them.
class ZozedudeInputShading {
public:
    enum class Kind {
        kNone,    // the input carries no shading
        kFlat,    // every face flat
        kSmooth,  // every face smooth, no sharp edge
        kMixed,   // smooth and flat faces, or sharp edges
    };

    ZozedudeInputShading();
    ~ZozedudeInputShading();
    ZozedudeInputShading(const ZozedudeInputShading&) = delete;
    ZozedudeInputShading& operator=(const ZozedudeInputShading&) = delete;

    // unshaded: how the input's readers show it when it carries no shading
    // (kFlat, kSmooth, or kNone to give the result none).
    void read(const KRMesh& mesh, Kind unshaded = Kind::kNone);
    Kind getKind() const { return m_kind; }
    // "flat", "smooth", "N smooth and M flat faces, K sharp edges", "none";
    // a shading read from no data says so.
    KRStringC describe() const;

    // The sizes that decide which shading breaks the remesher follows.
    struct CreaseSizes {
        // A region at least this large has every break beside a smooth face
        // on its border followed.
        float roomyRegionArea = 0.0f;
        // So has a curve of such breaks (edges joined at their ends) at least
        // this long, save around a region smaller than sliverArea.
        float longCurveLength = 0.0f;
        float sliverArea = 0.0f;
    };

    // Adds to the hard edges of the mesh just read (before any change of its
    // topology) the edges where its shading breaks beside a smooth face, as
    // the sizes say: no face of the result lies within a smaller region,
    // which takes its shading by place, and no edge of it along a shorter
    // curve. Answers the number of edges added; a second call adds none.
    int creaseInput(KRMesh& mesh, const CreaseSizes& sizes);

    // The shading of a mesh, per face (smooth) and per edge of its topology
    // (sharp: between two smooth faces). False, both left empty, when the
    // mesh carries no shading.
    static bool readFlags(const KRMesh& mesh, KRBoolArray& smoothFaces, KRBoolArray& sharpEdges);

    // Gives the result its smoothing groups and, as its hard edges, its
    // sharp edges; with keepResultHardEdges the result's own hard edges stay
    // hard as well. A result that carries smoothing groups of its own (the
    // run followed them) keeps them. For an input without shading the result
    // only loses its own hard edges (unless kept).
    void giveTo(KRMesh& result, bool keepResultHardEdges) const;

private:
    class Surface;

    Kind m_kind = Kind::kNone;
    bool m_assumed = false;
    // Kept from the read for creaseInput.
    KRBoolArray m_breaks;
    KRBoolArray m_smooth;
    long long m_smoothFaces = 0;
    long long m_flatFaces = 0;
    long long m_sharpEdges = 0;
    std::unique_ptr<Surface> m_surface;
};
