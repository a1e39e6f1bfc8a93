#include "framework3d/io/fbx/KRFbxArrayInflater.h"

#include "framework/core/KRParallelServer.h"
#include "framework3d/io/fbx/KRFbxProperty.h"

#include <libdeflate.h>

#include <algorithm>
#include <new>
#include <numeric>

namespace {

// Below a megabyte of output a thread costs more than it saves.
constexpr long long kBytesPerThread = 1 << 20;

// One decompressor per team thread, freed with the team.
class Decompressors {
public:
    explicit Decompressors(int threads) : m_slots(static_cast<size_t>(threads), nullptr) {}
    ~Decompressors() {
        for (libdeflate_decompressor* d : m_slots) {
            if (d != nullptr) {
                libdeflate_free_decompressor(d);
            }
        }
    }
    Decompressors(const Decompressors&) = delete;
    Decompressors& operator=(const Decompressors&) = delete;

    libdeflate_decompressor* of(int worker) {
        libdeflate_decompressor*& d = m_slots[static_cast<size_t>(worker)];
        if (d == nullptr) {
            d = libdeflate_alloc_decompressor();
            if (d == nullptr) {
                throw std::bad_alloc();
            }
        }
        return d;
    }

private:
    std::vector<libdeflate_decompressor*> m_slots;
};

}  // namespace

void KRFbxArrayInflater::add(const char* source, size_t stored, char type, long long count, size_t offset) {
    Array array;
    array.source = source;
    array.stored = stored;
    array.type = type;
    array.count = count;
    array.bytes = static_cast<size_t>(count) * static_cast<size_t>(KRFbxProperty::elementSize(type));
    array.offset = offset;
    m_arrays.push_back(array);
}

void KRFbxArrayInflater::bindLast(KRFbxProperty* property) { m_arrays.back().property = property; }

bool KRFbxArrayInflater::inflate(size_t& failedOffset) {
    std::vector<Array> arrays;
    arrays.swap(m_arrays);
    long long total = 0;
    for (const Array& array : arrays) {
        total += static_cast<long long>(array.bytes);
    }
    // The largest first, so that no thread starts a large array late.
    std::vector<size_t> order(arrays.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&arrays](size_t a, size_t b) { return arrays[a].bytes > arrays[b].bytes; });
    std::vector<char> inflated(arrays.size(), 0);
    const int threads = KRParallelServer::threadCountFor(total, kBytesPerThread);
    Decompressors decompressors(threads);
    KRParallelServer::forEach(static_cast<long long>(order.size()), threads, [&](long long item, int worker) {
        const size_t index = order[static_cast<size_t>(item)];
        const Array& array = arrays[index];
        // Made on this thread: its memory is reused by the next read's
        // arrays inflated here rather than handed back and faulted in again.
        KRFbxProperty filled = KRFbxProperty::makeArrayToFill(array.type, array.count);
        char none = 0;
        // Without a size out parameter libdeflate insists on exactly the
        // buffer's size, as the reader does.
        const libdeflate_result result =
            libdeflate_zlib_decompress(decompressors.of(worker), array.source, array.stored,
                                       array.bytes == 0 ? &none : filled.getArrayBytesForFill(), array.bytes, nullptr);
        if (result != LIBDEFLATE_SUCCESS) {
            return;
        }
        inflated[index] = 1;
        if (array.property != nullptr) {
            *array.property = std::move(filled);
        }
    });
    for (size_t i = 0; i < arrays.size(); ++i) {
        if (!inflated[i]) {
            failedOffset = arrays[i].offset;
            return false;
        }
    }
    return true;
}
