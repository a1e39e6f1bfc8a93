#pragma once

class KRMesh;

// The shading of a run's input: what the run keeps of it, and what it gives
// the result.
//
// Shading says how a surface is lit, not where it bends. A flat-shaded mesh
// marks every edge (smoothing group 0 on every face, every edge hard when
// the file stores smoothing per edge, a normal per face): followed as
// borders, those marks cut the mesh into its faces. Smoothing group 0
// therefore separates nothing (KRMeshMapServer), and the hard flags between
// flat-shaded faces stand only where the surface really bends.
//
// The remesher does not carry smoothing groups to its result unless the run
// follows them. An input shaded alike everywhere (all smooth, or all flat)
// gives its shading to every face of the result, so that the writers give
// it back.
class ZozedudeShading {
public:
    ZozedudeShading() = delete;

    // One smoothing mask for every face of a mesh: found when the mesh's
    // smoothing groups hold one value only; without them, when every inner
    // edge is hard (flat everywhere: mask 0); without hard edges either, from
    // the normals given with the mesh: a normal of its own on each side of
    // every inner edge (mask 0), or shared normals everywhere (mask 1).
    struct Uniform {
        bool found = false;
        unsigned int mask = 0;
    };
    static Uniform findUniformShading(const KRMesh& mesh);

    // Clears the hard flag of every edge whose faces are all flat-shaded
    // (each of their inner edges hard) and that bends by at most maxAngle
    // radians between its first two faces. Answers the number of flags
    // cleared.
    static int dropFlatShadingHardEdges(KRMesh& mesh, float maxAngle);

    // Gives every face of the result the uniform mask, when the input had one
    // and the result carries no smoothing groups of its own. True when it did.
    static bool applyUniformShading(KRMesh& result, const Uniform& shading);
};
