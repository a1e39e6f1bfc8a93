#include "framework/ui/layouts/KRSSubMenu.h"

KR_TYPED_DEFINE(KRSSubMenu, KRSMenuComponent);

KRSSubMenu::KRSSubMenu(const KRSSubMenu& other)
    : KRTyped(other), KRNativeObjectContainer(), KRSMenuComponent(other), m_title(other.m_title) {}

const KRStringC* KRSSubMenu::getSubMenuId() const { return m_title ? &m_title->getId() : nullptr; }
