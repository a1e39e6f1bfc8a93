#pragma once

#include "framework/core/KRStringC.h"

// How the OBJ writers write; a plain record owned by the caller. The
// defaults write the plain OBJ every program reads as one object: the extra
// records (vertex colours, groups, material ids, smoothing groups, the
// object line) are off; the engine's job turns on what its result carries.
struct KRObjExportOptions {
    // Write the material file beside the OBJ file ("mtllib" and "usemtl"
    // lines name it): the scene writer with the objects' materials, the mesh
    // writer with the mesh's material ids (with writeMaterialIds).
    bool writeMaterials = false;
    // Material file: "map_normal" and "map_occlusion" lines instead of
    // "map_bump".
    bool writeNormalAndOcclusionMaps = false;
    bool writeUVs = true;
    bool writeNormals = false;
    // With writeNormals: normal references in faces when the mesh has
    // per-corner normal indices.
    bool writeNormalIndices = true;
    // Written as the first line, behind "#".
    KRStringC headerComment = "Obj File exported by Norvale";
    // The four count comment lines.
    bool writeCounts = true;
    int vertexPrecision = 9;
    int uvPrecision = 9;
    int normalPrecision = 9;
    // Conversion letters of "v" and "vn" values (g, G, e, E; anything else f).
    char vertexFormat = 'g';
    char normalFormat = 'g';
    // Mesh writer: the vertex colours as "v x y z r g b" (channels 0 to 1).
    bool writeVertexColors = false;
    // Mesh writer: a "g Group<id>" line wherever the polygroup changes.
    bool writePolygroups = false;
    // Mesh writer: the faces of each material id together, after one "usemtl"
    // line.
    bool writeMaterialIds = false;
    // Mesh writer: an "s" line wherever the smoothing group changes ("s off"
    // for faces that are not smoothed, mask 0), so that the shading comes
    // back in the programs that read the file.
    bool writeSmoothingGroups = false;
    // Mesh writer: the name of an "o" line before the records; none when
    // empty.
    KRStringC objectName;
};
