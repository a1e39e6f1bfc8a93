#include "remesher/core/KRPartResultMerge.h"

void KRPartResultMerge::add(std::unique_ptr<KRMesh> result) {
    m_pending.push_back(std::move(result));
    ++m_count;
    if (static_cast<long long>(m_pending.size()) < kBatchParts) {
        return;
    }
    m_batches.push_back(std::make_unique<KRMesh>());
    append(*m_batches.back(), m_pending);
}

void KRPartResultMerge::mergeInto(KRMesh& output) {
    // A run of one part gives its result as it is.
    if (m_count == 1) {
        output.swap(*m_pending.front());
    } else {
        m_batches.insert(m_batches.end(), std::make_move_iterator(m_pending.begin()),
                         std::make_move_iterator(m_pending.end()));
        m_pending.clear();
        append(output, m_batches);
    }
    clear();
}

void KRPartResultMerge::clear() {
    m_batches.clear();
    m_pending.clear();
    m_count = 0;
}

long long KRPartResultMerge::getDynMemoryUsed() const {
    long long total = 0;
    for (const auto* list : {&m_batches, &m_pending}) {
        for (const std::unique_ptr<KRMesh>& mesh : *list) {
            total += static_cast<long long>(sizeof(KRMesh)) + mesh->getDynMemoryUsed();
        }
    }
    return total;
}

void KRPartResultMerge::append(KRMesh& mesh, std::vector<std::unique_ptr<KRMesh>>& parts) {
    KRArray<const KRMesh*> meshes;
    meshes.reserve(static_cast<long long>(parts.size()));
    for (const std::unique_ptr<KRMesh>& part : parts) {
        meshes.push_back(part.get());
    }
    mesh.addMeshes(meshes);
    parts.clear();
}
