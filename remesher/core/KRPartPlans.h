#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRArrayByBlocs.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStaticArray.h"
#include "remesher/core/KRAutoRetopoCurv.h"

class KRMesh;

// The parts of the working mesh from the split until each of them runs: per
// part its faces in the working mesh, its size, and what the split shares
// out to it (its quad budget and its curve pieces). A part's mesh and
// record are made from its plan when the part starts and freed when it
// ends: a soup of 2,000,000 separate triangles would otherwise hold as many
// meshes and records, tens of gigabytes, before its first part runs.
class KRPartPlans {
public:
    struct Plan {
        int vertexCount = 0;
        // The part mesh's area, as its triangles cache sums it.
        float area = 0.0f;
        // The split's share of the run's quad target, and the run's target
        // edge length (-1 unset).
        int targetQuadCount = -1;
        float targetEdgeLength = -1.0f;
        // The curve pieces lying on the part, given to its record.
        KRArray<KRCountedPtr<KRAutoRetopoCurv>> curves;
    };

    // One part per chart of the triangle mesh `source` (its charts cache),
    // which must outlive the plans unchanged. False, no part, when a vertex
    // lies in several charts (the parts would have to share it).
    bool build(const KRMesh& source);
    void clear();

    long long size() const { return m_plans.size(); }
    Plan& operator[](long long part) { return m_plans[part]; }
    const Plan& operator[](long long part) const { return m_plans[part]; }
    // The part's faces in the working mesh, in ascending order.
    KRStaticArray<const int> faces(long long part) const { return m_faces.getBloc(part); }
    long long triangleCount(long long part) const { return m_faces.getBlocSize(part); }
    // The part's mesh, as the split by charts makes it (with the working
    // mesh's maps, and its symmetry when asked), into an empty mesh. Only
    // reads the working mesh: parts on several threads may make theirs.
    void makeMesh(long long part, KRMesh& mesh, bool withSymmetry) const;
    // Per working-mesh face its part, and its index in its part's mesh.
    void facesInParts(KRArray<int>& partOfFace, KRArray<int>& indexInPart) const;
    // Per working-mesh vertex its index in its part's mesh (-1 in none).
    KRArray<int> vertexIndexInParts() const;
    long long getDynMemoryUsed() const;

private:
    const KRMesh* m_source = nullptr;
    KRArrayByBlocs<int> m_faces;
    KRArray<Plan> m_plans;
};
