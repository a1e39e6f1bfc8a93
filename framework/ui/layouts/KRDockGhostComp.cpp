/*
 * Paints the placeholder as one rectangle of the component's full size, in grey 200 with alpha 128
 * out of 255.
 */
#include "framework/ui/layouts/KRDockGhostComp.h"

#include "framework/math/KRColor4ub.h"
#include "framework/ui/KRPaintDriver.h"

KR_TYPED_DEFINE(KRDockGhostComp, KRUIComponent, KRTopWindow);

KRDockGhostComp::KRDockGhostComp() { setDebugString(KRStringC("dock-ghost-comp")); }

void KRDockGhostComp::onPaint(KRPaintDriver& driver, KRPaintEvent&) {
    driver.setColor(KRColor4ub(200, 200, 200, 128));
    driver.drawRectangle(KRVec2i(), getSize());
}
