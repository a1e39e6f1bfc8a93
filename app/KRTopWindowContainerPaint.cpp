// The painting of KRTopWindowContainer: its frame from the skin's top-window
// pieces (framed by the capsule when the UI switch asks for it), the buttons
// with their hover highlight, the window's title and the pop-up label.

#include "app/KRTopWindowContainer.h"

#include "framework/app/KRTextResource.h"
#include "framework/ui/KRDrawCapsuleServer.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/KRPaintDriver.h"
#include "framework/ui/KRUIPrefs.h"
#include "framework/ui/layouts/KRTopWindow.h"

namespace {

// Indices into the style's top-window icons.
constexpr int kIconClose = 0;
constexpr int kIconMinimize = 2;
constexpr int kIconMaximize = 4;

const KRColor4ub kOpaqueWhite(255, 255, 255, 255);
const KRColor4ub kPopUpLabelColor(200, 200, 200, 255);

const KRStringW& popUpLabel() {
    static const KRStringW label(L"(Pop up)");
    return label;
}

// Three pieces along x: the ends at their own width, the middle stretched
// between them; at natural height when it equals the band's, else
// stretched to it.
void drawBand(KRPaintDriver& driver, const KRGUIStyleImageSlot* pieces, int y, int width, int height) {
    const int end = pieces[0].image.getWidth();
    const bool natural = pieces[0].image.getHeight() == height;
    if (natural) {
        driver.drawImage(pieces[0].cache, KRVec2i(0, y));
    } else {
        driver.drawTileImage(pieces[0].cache, KRVec2i(0, y), KRPixSize(end, height));
    }
    driver.drawTileImage(pieces[1].cache, KRVec2i(end, y), KRPixSize(width - 2 * end, height));
    if (natural) {
        driver.drawImage(pieces[2].cache, KRVec2i(width - end, y));
    } else {
        driver.drawTileImage(pieces[2].cache, KRVec2i(width - end, y), KRPixSize(end, height));
    }
}

// The capsule is one shape for the whole run: its outline is rebuilt only
// when the container drawn moves or changes size.
KRDrawCapsuleCache& capsuleCache() {
    static KRDrawCapsuleCache cache;
    return cache;
}

}  // namespace

void KRTopWindowContainer::onPaint(KRPaintDriver& driver, KRPaintEvent& event) { onPaint_RoundStyle(driver, event); }

void KRTopWindowContainer::onPaint_RoundStyle(KRPaintDriver& driver, KRPaintEvent&) {
    driver.enter2DMode();
    paintFrame(driver);
    driver.imageColor = kOpaqueWhite;
    const ButtonPlaces places = getButtonPlaces();
    paintButtons(driver, places);
    if (getSelectedTopWindow()) {
        paintTitle(driver, places.left, isInPopUpMode());
    }
}

void KRTopWindowContainer::paintFrame(KRPaintDriver& driver) {
    KRGUIStyleMgr* style = KRGUIStyleMgr::s_mgr;
    if (!style) {
        return;
    }
    const int w = getSize().width;
    const int h = getSize().height;
    const int title = TOP_ROW_SIZE_ROUNDSTYLE;
    drawBand(driver, style->topBar, 0, w, title);

    const int variant = driver.isGLDriver() ? 1 : 0;
    const KRGUIStyleImageSlot* side = style->topFrameSide[variant];
    const KRGUIStyleImageSlot* bottom = style->topFrameBottom[variant];
    const int sideWidth = side[0].image.getWidth();
    const int footHeight = style->topFrameBottom[0][1].image.getHeight();
    const int bodyHeight = h - title - footHeight;
    driver.drawTileImage(side[0].cache, KRVec2i(0, title), KRPixSize(sideWidth, bodyHeight));
    driver.drawTileImage(side[1].cache, KRVec2i(sideWidth, title), KRPixSize(w - 2 * sideWidth, bodyHeight));
    driver.drawTileImage(side[2].cache, KRVec2i(w - sideWidth, title), KRPixSize(sideWidth, bodyHeight));
    const int footEnd = bottom[0].image.getWidth();
    driver.drawImage(bottom[0].cache, KRVec2i(0, h - footHeight));
    driver.drawTileImage(bottom[1].cache, KRVec2i(footEnd, h - footHeight), KRPixSize(w - 2 * footEnd, footHeight));
    driver.drawImage(bottom[2].cache, KRVec2i(w - footEnd, h - footHeight));

    if (KRUIPrefs::topWindowDrawMode() != KRUIPrefs::kTopWinCapsule) {
        return;
    }
    KRDrawCapsuleOptions capsule;
    const KRVec2i origin = driver.componentToSysWin(KRVec2i(0, 0));
    capsule.x = origin.x;
    capsule.y = origin.y;
    capsule.width = w;
    capsule.height = h;
    capsule.barHeight = title;
    KRDrawCapsuleServer::drawCapsule(driver, capsule, capsuleCache());
}

void KRTopWindowContainer::paintButtons(KRPaintDriver& driver, const ButtonPlaces& places) {
    KRGUIStyleMgr* style = KRGUIStyleMgr::s_mgr;
    if (!style) {
        return;
    }
    const bool picked = s_curPick_Container == this;
    const bool natural = style->topBar[0].image.getHeight() == TOP_ROW_SIZE_ROUNDSTYLE;
    auto draw = [&](int icon, int x) {
        const KRVec2i at(x, BUTTONS_POS_Y);
        if (natural) {
            driver.drawImage(style->topWinIcons[icon], at);
        } else {
            driver.drawTileImage(style->topWinIcons[icon], at, KRPixSize(BUTTON_SIZE, BUTTON_SIZE));
        }
    };
    if (places.close >= 0) {
        draw(kIconClose + (picked && s_curPickZone == kZoneClose ? 1 : 0), places.close);
    }
    if (places.minMax >= 0) {
        const int icon = isCollapsed() ? kIconMaximize : kIconMinimize;
        draw(icon + (picked && s_curPickZone > kZoneClose ? 1 : 0), places.minMax);
    }
}

void KRTopWindowContainer::paintTitle(KRPaintDriver& driver, int xl, bool popUp) {
    const KRTextResource* title = getSelectedTopWindow()->getTitle();
    const bool hadClip = driver.hasClip();
    const KRPixRect savedClip = driver.getCurClipSysWin();
    bool clipped = false;
    driver.pushCurFont();
    driver.setFont(getFontByClass());
    if (title) {
        KRPixSize textSize(0, 0);
        driver.getStringSize(textSize, title);
        const int d = xl + 8 - textSize.width;
        const int x = d <= 5 ? 3 : d / 2;
        if (textSize.width + 6 > xl) {
            // A long title stops 3 pixels left of the buttons.
            KRPixRect clip;
            clip.set(KRVec2i(0, 0), KRPixSize(xl - 3, getSize().height));
            clip = driver.componentToSysWin(clip);
            driver.setClipSysWin(hadClip ? clip.intersectWith(savedClip) : clip);
            clipped = true;
        }
        driver.setColor(KRColor4ub::s_WHITE);
        driver.drawText(title, KRVec2i(x, 1));
    }
    if (popUp) {
        KRPixSize labelSize(0, 0);
        driver.getStringSize(labelSize, popUpLabel());
        driver.setColor(kPopUpLabelColor);
        driver.drawText(popUpLabel(), KRVec2i(xl - 3 - labelSize.width, 1));
    }
    driver.popCurFont();
    if (!clipped) {
        return;
    }
    if (hadClip) {
        driver.setClipSysWin(savedClip);
    } else {
        driver.removeClip();
    }
}
