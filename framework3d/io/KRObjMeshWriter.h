#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/math/KRColor3ub.h"
#include "framework/math/KRVec2f.h"
#include "framework/math/KRVec3f.h"

#include <functional>

class KRMesh;
class KRObjTextWriter;
struct KRObjExportOptions;

// The records of one mesh in an OBJ file: what is written (UVs, normals and
// whether faces refer to them, vertex colours, groups, material ids,
// smoothing groups) is
// decided once from the mesh and the options, then the "v", "vt", "vn" and
// "f" lines are written, the references offset by what the file holds
// before this mesh.
//
// A face refers to UVs (normals) only when each of its corners has one: a
// corner without UV is never written as the invalid reference 0.
class KRObjMeshWriter {
public:
    // The name of the material written for a material id ("usemtl").
    using MaterialName = std::function<KRStringC(int materialId)>;

    KRObjMeshWriter(const KRMesh& mesh, const KRObjExportOptions& options);
    // The writer may point into arrays of its own.
    KRObjMeshWriter(const KRObjMeshWriter&) = delete;
    KRObjMeshWriter& operator=(const KRObjMeshWriter&) = delete;

    // The material ids a writer with these options writes: the mesh's, one
    // per face, with writeMaterialIds; else null.
    static const KRArray<int>* materialIdsOf(const KRMesh& mesh, const KRObjExportOptions& options);

    bool writesUVs() const { return m_uvCorners != nullptr; }
    bool writesNormals() const { return m_normals != nullptr; }
    int getNumUVs() const;
    int getNumNormals() const;
    // The material ids the faces carry (null without them or without
    // writeMaterialIds).
    const KRArray<int>* getMaterialIds() const { return m_materialIds; }

    void writeVertices(KRObjTextWriter& out) const;
    void writeUVs(KRObjTextWriter& out) const;
    void writeNormals(KRObjTextWriter& out) const;
    // With materialName, the faces of each material id together, after one
    // "usemtl" line.
    void writeFaces(KRObjTextWriter& out, int vertexOffset, int uvOffset, int normalOffset,
                    const MaterialName* materialName) const;

private:
    void chooseNormals();
    void chooseColors();
    void writeCorner(KRObjTextWriter& out, int corner, bool uv, bool normal, int vertexOffset, int uvOffset,
                     int normalOffset) const;
    bool allCornersHave(const KRArray<int>* indices, int start, int end) const;
    KRArray<int> faceOrder(const KRArray<int>* materials) const;

    const KRMesh& m_mesh;
    const KRObjExportOptions& m_options;
    const KRArray<KRVec2f>* m_uvCoords = nullptr;
    const KRArray<int>* m_uvCorners = nullptr;
    const KRArray<KRVec3f>* m_normals = nullptr;
    const KRArray<int>* m_normalCorners = nullptr;
    KRArray<KRVec3f> m_averagedNormals;
    const KRArray<KRColor3ub>* m_colors = nullptr;
    KRArray<KRColor3ub> m_convertedColors;
    const KRArray<int>* m_polygroups = nullptr;
    const KRArray<int>* m_materialIds = nullptr;
    const KRArray<unsigned int>* m_smoothingGroups = nullptr;
};
