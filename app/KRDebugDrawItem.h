#pragma once

#include "framework/core/KRTyped.h"

#include <cstdint>

// Something code under study wants drawn while the program is held at a
// pause point. The pause service keeps the items registered for the current
// pause point and empties its list after it; only items that carry
// kFlagOwnedByPause are deleted then. What the other flag bits mean is the
// registering code's business.
class KRDebugDrawItem : public virtual KRTyped {
    KR_TYPED_DECLARE();

    static constexpr std::uint32_t kFlagOwnedByPause = 0x1;

    KRDebugDrawItem() = default;
    KRDebugDrawItem(const KRDebugDrawItem& other) = default;
    ~KRDebugDrawItem() override = default;

    std::uint32_t getFlags() const { return m_flags; }
    void setFlags(std::uint32_t flags) { m_flags = flags; }
    bool isOwnedByPause() const { return (m_flags & kFlagOwnedByPause) != 0; }

private:
    std::uint32_t m_flags = 2;
};
