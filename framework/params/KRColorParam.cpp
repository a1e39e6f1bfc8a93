#include "KRColorParam.h"

#include "KRBinaryFile.h"

KR_TYPED_DEFINE(KRColorParam, KRColorParamBase);

namespace {

KRColor4ub opaque(const KRColor3ub& color) {
    KRColor4ub rgba;
    rgba.setRGBA(color, 255);
    return rgba;
}

}  // namespace

KRColorParam::KRColorParam() = default;

KRColorParam::KRColorParam(const KRStringC& id) : KRParam(id) {}

KRColorParam::KRColorParam(const KRStringC& id, const KRColor3ub& color)
    : KRParam(id), m_value(color), m_defaultValue(color) {}

KRColorParam::~KRColorParam() = default;

void KRColorParam::setColor3ub(const KRColor3ub& color) {
    setValue(color, nullptr);
}

void KRColorParam::setColor4ub(const KRColor4ub& color) {
    KRColor3ub rgb;
    rgb.setRGB(color);
    setValue(rgb, nullptr);
}

KRColor4ub KRColorParam::getColor4ub() const {
    return opaque(m_value);
}

KRColor4ub KRColorParam::getDefaultColor4ub() const {
    return opaque(m_defaultValue);
}

bool KRColorParam::isAtDefaultValue() const {
    return m_value == m_defaultValue;
}

void KRColorParam::setWithDefaultValue() {
    setValue(m_defaultValue, nullptr);
}

int KRColorParam::getMemoryUsed() const {
    return static_cast<int>(sizeof(KRColorParam));
}

bool KRColorParam::onLoadValue(KRBinaryFile& file) {
    // The reader fills its target byte by byte: read into a scratch colour so
    // that a short read leaves nothing half-set.
    KRColor3ub color;
    if (!file.readColor3ub(color)) {
        return false;
    }
    setValue(color, nullptr);
    return true;
}

void KRColorParam::onSaveValue(KRBinaryFile& file) const {
    file.writeColor3ub(m_value);
}

void KRColorParam::setValue(const KRColor3ub& color, KRTyped* source) {
    if (color == m_value) {
        return;
    }
    m_value = color;
    KRColorValueChangedEvent event(this);
    event.setSource(source);
    onValueChanged(event);
    fireValueChangedEvent(event);
    setValue_AutoSaveStuff();
}

void KRColorParam::setDefaultValue(const KRColor3ub& color, bool alsoSetValue) {
    m_defaultValue = color;
    if (alsoSetValue) {
        m_value = color;
    }
}
