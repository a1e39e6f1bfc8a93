#pragma once

#include "framework/app/KRTextResource.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/ui/layouts/KRSMenuComponent.h"

// A titled entry that holds further entries. Known by its title's id.
class KRSSubMenu : public KRSMenuComponent {
    KR_TYPED_DECLARE();

    KRSSubMenu() = default;
    KRSSubMenu(const KRSSubMenu& other);
    ~KRSSubMenu() override = default;

    // Counted; null allowed.
    void setTitle(const KRTextResource* title) { m_title = title; }
    const KRTextResource* getTitle() const { return m_title.get(); }

protected:
    const KRStringC* getSubMenuId() const override;

private:
    KRCountedPtr<const KRTextResource> m_title;
};
