#include "KRColor4Param.h"

#include "KRBinaryFile.h"

KR_TYPED_DEFINE(KRColor4Param, KRColorParamBase);

namespace {

KRColor3ub rgbOf(const KRColor4ub& color) {
    KRColor3ub rgb;
    rgb.setRGB(color);
    return rgb;
}

}  // namespace

KRColor4Param::KRColor4Param() = default;

KRColor4Param::KRColor4Param(const KRStringC& id) : KRParam(id) {}

KRColor4Param::KRColor4Param(const KRStringC& id, const KRColor4ub& color)
    : KRParam(id), m_value(color), m_defaultValue(color) {}

KRColor4Param::~KRColor4Param() = default;

void KRColor4Param::setColor3ub(const KRColor3ub& color) {
    KRColor4ub rgba;
    rgba.setRGBA(color, m_value.a);
    setValue(rgba, nullptr);
}

KRColor3ub KRColor4Param::getColor3ub() const {
    return rgbOf(m_value);
}

void KRColor4Param::setColor4ub(const KRColor4ub& color) {
    setValue(color, nullptr);
}

KRColor3ub KRColor4Param::getDefaultColor3ub() const {
    return rgbOf(m_defaultValue);
}

bool KRColor4Param::isAtDefaultValue() const {
    return m_value == m_defaultValue;
}

void KRColor4Param::setWithDefaultValue() {
    setValue(m_defaultValue, nullptr);
}

int KRColor4Param::getMemoryUsed() const {
    return static_cast<int>(sizeof(KRColor4Param));
}

bool KRColor4Param::onLoadValue(KRBinaryFile& file) {
    // The reader fills its target byte by byte: read into a scratch colour so
    // that a short read leaves nothing half-set.
    KRColor4ub color;
    if (!file.readColor4ub(color)) {
        return false;
    }
    setValue(color, nullptr);
    return true;
}

void KRColor4Param::onSaveValue(KRBinaryFile& file) const {
    file.writeColor4ub(m_value);
}

void KRColor4Param::setValue(const KRColor4ub& color, KRTyped* source) {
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

void KRColor4Param::setDefaultValue(const KRColor4ub& color, bool alsoSetValue) {
    m_defaultValue = color;
    if (alsoSetValue) {
        m_value = color;
    }
}
