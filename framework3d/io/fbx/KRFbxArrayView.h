#pragma once

#include "framework/core/KRArray.h"
#include "framework3d/io/fbx/KRFbxProperty.h"

#include <cstring>
#include <type_traits>

// The elements of an array property read as T (int or double). Arrays the
// file stored as T are read in place: a mesh's large arrays are then never
// copied only to be read once. Arrays of another numeric kind are converted
// once into a buffer the view owns, as the property's typed getters convert
// them; a property that is not an array gives an empty view.
//
// The view reads the property's bytes: it must not outlive the property or
// a change to it.
template <typename T>
class KRFbxArrayView {
    static_assert(std::is_same<T, int>::value || std::is_same<T, double>::value, "int or double elements");

public:
    explicit KRFbxArrayView(const KRFbxProperty& property) {
        if (property.getType() == storedType()) {
            m_bytes = property.getArrayBytes();
            m_count = property.getArraySize();
            return;
        }
        convert(property, m_converted);
        m_bytes = reinterpret_cast<const char*>(m_converted.data());
        m_count = m_converted.size();
    }
    // The view may point into its own buffer.
    KRFbxArrayView(const KRFbxArrayView&) = delete;
    KRFbxArrayView& operator=(const KRFbxArrayView&) = delete;

    long long size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    // Element i, i below size(). The bytes of a property carry no alignment
    // guarantee for T, hence the copy, which compiles to a plain load.
    T operator[](long long i) const {
        T value;
        std::memcpy(&value, m_bytes + i * static_cast<long long>(sizeof(T)), sizeof(T));
        return value;
    }

private:
    static char storedType() {
        return std::is_same<T, int>::value ? KRFbxProperty::kInt32Array : KRFbxProperty::kDoubleArray;
    }
    static void convert(const KRFbxProperty& property, KRArray<int>& out) { property.getInts(out); }
    static void convert(const KRFbxProperty& property, KRArray<double>& out) { property.getDoubles(out); }

    KRArray<T> m_converted;
    const char* m_bytes = nullptr;
    long long m_count = 0;
};
