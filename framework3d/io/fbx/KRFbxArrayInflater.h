#pragma once

#include <cstddef>
#include <vector>

class KRFbxProperty;

// The compressed arrays of one binary FBX read, inflated once the file's
// elements are read: each array is a zlib stream of its own, so the arrays
// are inflated side by side on several threads (KRParallelServer), each by
// libdeflate, which gives the bytes zlib gives and refuses what zlib
// refuses. The reader adds each compressed array as it meets it, then binds
// it to the property that holds it once that property has its place for
// good. Each array is inflated into storage of its own made by the thread
// that inflates it, not zeroed first, which then becomes the property's:
// the inflated bytes are written once and never copied.
//
// An array must inflate to exactly its declared size. The arrays are judged
// in file order, so the failure reported is the first one a reader that
// inflates as it reads would meet.
class KRFbxArrayInflater {
public:
    // stored bytes at source that must inflate to count elements of the
    // array type; offset is the array's place in the file, for the message
    // of a failure.
    void add(const char* source, size_t stored, char type, long long count, size_t offset);
    // The property that the last added array belongs to, which inflate()
    // makes the array.
    void bindLast(KRFbxProperty* property);
    bool hasUnboundArray() const { return !m_arrays.empty() && m_arrays.back().property == nullptr; }

    // Inflates every array added into its property (an array without a
    // property is only checked). False, with the offset of the first array
    // in file order that does not inflate to its declared size, when one
    // does not; the properties are then left half-filled. Forgets the arrays
    // in both cases.
    bool inflate(size_t& failedOffset);

private:
    struct Array {
        const char* source = nullptr;
        size_t stored = 0;
        char type = 0;
        long long count = 0;
        size_t bytes = 0;
        size_t offset = 0;
        KRFbxProperty* property = nullptr;
    };

    std::vector<Array> m_arrays;
};
