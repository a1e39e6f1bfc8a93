#include "remesher/core/KRPartResultMerge.h"

#include "framework/core/KRArray.h"

void KRPartResultMerge::add(std::unique_ptr<KRMesh> result) {
    m_pending.push_back(std::move(result));
    ++m_count;
    if (static_cast<long long>(m_pending.size()) < kBatchParts) {
        return;
    }
    auto batch = std::make_unique<Batch>();
    batch->results.swap(m_pending);
    bool crowded = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_waiting.push_back(batch.get());
        m_batches.push_back(std::move(batch));
        crowded = static_cast<long long>(m_waiting.size()) > kMostWaitingBatches;
    }
    // No other thread took them (the parts run one after the other, or
    // their threads are busy): the results must not pile up.
    if (crowded) {
        appendWaitingBatch();
    }
}

void KRPartResultMerge::appendWaitingBatch() {
    Batch* batch = nullptr;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_waiting.empty()) {
            return;
        }
        batch = m_waiting.front();
        m_waiting.erase(m_waiting.begin());
    }
    auto mesh = std::make_unique<KRMesh>();
    try {
        append(*mesh, batch->results);
    } catch (...) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_waiting.insert(m_waiting.begin(), batch);
        throw;
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    batch->mesh = std::move(mesh);
}

void KRPartResultMerge::mergeInto(KRMesh& output) {
    while (!m_waiting.empty()) {
        appendWaitingBatch();
    }
    // A run of one part gives its result as it is.
    if (m_count == 1) {
        output.swap(*m_pending.front());
    } else {
        std::vector<std::unique_ptr<KRMesh>> meshes;
        for (std::unique_ptr<Batch>& batch : m_batches) {
            meshes.push_back(std::move(batch->mesh));
        }
        for (std::unique_ptr<KRMesh>& result : m_pending) {
            meshes.push_back(std::move(result));
        }
        append(output, meshes);
    }
    clear();
}

void KRPartResultMerge::clear() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_batches.clear();
    m_waiting.clear();
    m_pending.clear();
    m_count = 0;
}

long long KRPartResultMerge::getDynMemoryUsed() const {
    const auto bytesOf = [](const std::unique_ptr<KRMesh>& mesh) {
        return mesh != nullptr ? static_cast<long long>(sizeof(KRMesh)) + mesh->getDynMemoryUsed() : 0LL;
    };
    const std::lock_guard<std::mutex> lock(m_mutex);
    long long total = 0;
    for (const std::unique_ptr<Batch>& batch : m_batches) {
        total += bytesOf(batch->mesh);
        for (const std::unique_ptr<KRMesh>& result : batch->results) {
            total += bytesOf(result);
        }
    }
    for (const std::unique_ptr<KRMesh>& result : m_pending) {
        total += bytesOf(result);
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
