/*
 * Bodies of the two-int parameter, built for exactly two value types: position and pixel size. The
 * firstOf and secondOf overloads alone know the field names, so the text form and the stored form
 * keep one order. A further value type needs its own pair of overloads, a typed-instance line and
 * an explicit instantiation.
 */
#include "app/KRTParam.h"

#include "framework/core/KRBinaryFile.h"

KR_TYPED_DEFINE_INSTANCE(KRTParam<KRVec2i>, KRParamWithTextRsc);
KR_TYPED_DEFINE_INSTANCE(KRTParam<KRPixSize>, KRParamWithTextRsc);

namespace {

// The two ints of each value type, in their stored order.
int firstOf(const KRVec2i& v) { return v.x; }
int secondOf(const KRVec2i& v) { return v.y; }
int firstOf(const KRPixSize& v) { return v.width; }
int secondOf(const KRPixSize& v) { return v.height; }

}  // namespace

template <typename T>
KRTParam<T>::KRTParam(const KRTParam& other)
    : KRTyped(),
      KRCounted(),
      KRExecutiveLayerObject(),
      KRParam(),
      KRParamWithTextRsc(other.getTextRsc()),
      KRValueParam<KRTParam<T>, T, KRTValueChangedEvent<T>>(other) {}

template <typename T>
bool KRTParam<T>::copyValue(const KRParam* from, KRTyped* source) {
    // A null source fails this cast just as a parameter of another type does, so both answer false
    // before setValue is reached.
    const auto* same = dynamic_cast<const KRTParam<T>*>(from);
    if (!same) {
        return false;
    }
    this->setValue(same->getValue(), source);
    return true;
}

template <typename T>
bool KRTParam<T>::getValueAsFloat(float& out) const {
    out = 0.0f;
    return false;
}

template <typename T>
bool KRTParam<T>::getValueAsStringC(KRStringC& out) const {
    out.printf("(%d, %d)", firstOf(this->getValue()), secondOf(this->getValue()));
    return true;
}

template <typename T>
bool KRTParam<T>::getValueAsStringW(KRStringW& out) const {
    KRStringC text;
    getValueAsStringC(text);
    out = KRStringW(text);
    return true;
}

template <typename T>
bool KRTParam<T>::readPayload(KRBinaryFile& file, T& value) {
    int first = 0;
    int second = 0;
    // Both ints go to locals first: if the second read fails, value still holds its former pair.
    if (!file.readInt(first) || !file.readInt(second)) {
        return false;
    }
    value = T(first, second);
    return true;
}

template <typename T>
void KRTParam<T>::writePayload(KRBinaryFile& file, const T& value) {
    file.writeInt(firstOf(value));
    file.writeInt(secondOf(value));
}

// These supply the code that the header's extern template lines promise to other source files.
template class KRTParam<KRVec2i>;
template class KRTParam<KRPixSize>;
