#include "framework/ui/KRMouseEvent.h"

#include "framework/ui/KRAdvancedEventsMgr.h"

#include "framework/ui/KRTabletEventData.h"

KR_TYPED_DEFINE(KRMouseEvent, KRUIEvent);

KRMouseEvent::KRMouseEvent(const KRTyped* object) {
    if (const auto* other = dynamic_cast<const KRMouseEvent*>(object)) {
        *this = *other;
    }
}

KRMouseEvent::KRMouseEvent(const KRMouseEvent& other) : KRTyped(other), KREvent(other), KRUIEvent(other) {
    copyFields(other);
}

KRMouseEvent& KRMouseEvent::operator=(const KRMouseEvent& other) {
    if (this == &other) {
        return *this;
    }
    KRUIEvent::operator=(other);
    copyFields(other);
    return *this;
}

KRMouseEvent::~KRMouseEvent() { releaseTabletEventData(); }

void KRMouseEvent::copyFields(const KRMouseEvent& other) {
    m_type = other.m_type;
    m_button = other.m_button;
    m_position = other.m_position;
    m_pressModifiers = other.m_pressModifiers;
    m_pressPosition = other.m_pressPosition;
    if (!other.m_tablet) {
        releaseTabletEventData();
        return;
    }
    if (!m_tablet) {
        m_tablet = new KRTabletEventData();
    }
    *m_tablet = *other.m_tablet;
}

KRTabletEventData* KRMouseEvent::getTabletEventData() const {
    if (!m_tablet) {
        m_tablet = new KRTabletEventData();
    }
    return m_tablet;
}

void KRMouseEvent::releaseTabletEventData() const {
    delete m_tablet;
    m_tablet = nullptr;
}

const char* KRMouseEvent::strMouseButton(int button) {
    switch (button) {
        case kKRMouseButton_Left:
            return "LMB";
        case kKRMouseButton_Right:
            return "RMB";
        case kKRMouseButton_Middle:
            return "MMB";
        default:
            return "unkMB";
    }
}

const char* KRMouseEvent::strMouseEvent(int type) {
    static const char* const texts[] = {"unk",        "Enter",    "Leave",          "Move",        "Drag",
                                        "Wheel",      "PRESSED",  "RELEASED",       "CLICK",       "DBL_CLICK",
                                        "START_DRAG", "END_DRAG", "START_DBL_DRAG", "END_DBL_DRAG"};
    if (type < 0 || type >= static_cast<int>(sizeof(texts) / sizeof(texts[0]))) {
        return "unk";
    }
    return texts[type];
}

KRStringC KRMouseEvent::toString() const {
    return KRStringC::SPrintf("%s %s (%s)", strMouseEvent(m_type), strMouseButton(m_button),
                              getModifiers().toString().c_str());
}

bool KRMouseEvent::is(int button, int type, KRModifierFlags modifiers, bool exact) const {
    if (!is(button, type)) {
        return false;
    }
    const std::int32_t held = getKeyModifierFlags();
    return exact ? held == modifiers : (held & modifiers) == modifiers;
}

bool KRMouseEvent::is(int button, int type) const { return m_type == type && m_button == button; }

bool KRMouseEvent::isBetweenPressedAndStartDrag(int button) const {
    KRAdvancedEventsMgr* mgr = KRAdvancedEventsMgr::m_curMgr;
    return mgr != nullptr && mgr->isBetweenPressedAndStartDrag(*this, button);
}
