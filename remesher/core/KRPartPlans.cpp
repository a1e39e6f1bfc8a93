#include "remesher/core/KRPartPlans.h"

#include "algo/topology/KRMeshTopoAlgo.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshChartsCache.h"
#include "framework3d/mesh/KRMeshTrianglesCache.h"

bool KRPartPlans::build(const KRMesh& source) {
    clear();
    const KRMeshChartsCache& charts = *source.getChartsCache(true);
    if (charts.getNumVertexInMultipleChart() > 0) {
        return false;
    }
    m_source = &source;
    m_faces = charts.chartsFaceBlocs;
    m_plans.resize(m_faces.getNumBlocs());
    for (const int chart : charts.getChartIdByVertex()) {
        if (chart >= 0) {
            ++m_plans[chart].vertexCount;
        }
    }
    // Summed in the part's own triangle order, as the part mesh's triangles
    // cache sums the same areas: the quad targets shared out by area stay
    // those of the part meshes.
    const KRMeshTrianglesCache& triangles = *source.getTrianglesCache(true);
    triangles.makeNormalsCurrent();
    for (long long part = 0; part < size(); ++part) {
        float sum = 0.0f;
        for (const int f : faces(part)) {
            sum += triangles.triangleAreas[f];
        }
        m_plans[part].area = 0.5f * sum;
    }
    return true;
}

void KRPartPlans::clear() {
    m_source = nullptr;
    m_faces.clear();
    KRArray<Plan>().swap(m_plans);
}

void KRPartPlans::makeMesh(long long part, KRMesh& mesh, bool withSymmetry) const {
    KRMeshTopoAlgo::SplitMeshOptions options = {false, false, false,   withSymmetry, true,    true,   false,
                                                false, false, nullptr, nullptr,      nullptr, nullptr};
    KRMeshTopoAlgo::makeChartMesh(mesh, *m_source, faces(part), options);
}

void KRPartPlans::facesInParts(KRArray<int>& partOfFace, KRArray<int>& indexInPart) const {
    const int faceCount = m_source != nullptr ? m_source->getNumFaces() : 0;
    partOfFace.clear();
    partOfFace.resize(faceCount, -1);
    indexInPart.clear();
    indexInPart.resize(faceCount, -1);
    for (long long part = 0; part < size(); ++part) {
        int k = 0;
        for (const int f : faces(part)) {
            partOfFace[f] = static_cast<int>(part);
            indexInPart[f] = k++;
        }
    }
}

KRArray<int> KRPartPlans::vertexIndexInParts() const {
    KRArray<int> index(m_source != nullptr ? m_source->getNumVertices() : 0, -1);
    for (long long part = 0; part < size(); ++part) {
        const KRArray<int> vertices = KRMeshTopoAlgo::getChartVertices(*m_source, faces(part));
        for (int k = 0; k < vertices.size(); ++k) {
            index[vertices[k]] = k;
        }
    }
    return index;
}

long long KRPartPlans::getDynMemoryUsed() const {
    long long total = (m_faces.offsets.capacity() + m_faces.items.capacity()) * static_cast<long long>(sizeof(int)) +
                      m_plans.capacity() * static_cast<long long>(sizeof(Plan));
    for (const Plan& plan : m_plans) {
        total += plan.curves.capacity() * static_cast<long long>(sizeof(KRCountedPtr<KRAutoRetopoCurv>));
    }
    return total;
}
