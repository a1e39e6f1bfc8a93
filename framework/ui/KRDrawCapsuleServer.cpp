#include "framework/ui/KRDrawCapsuleServer.h"

#include "framework/math/KRColorServer.h"
#include "framework/params/KRColor4Param.h"
#include "framework/ui/KRCapsuleData.h"
#include "framework/ui/KRGUIStyleMgr.h"
#include "framework/ui/KRPaintDriver_3D.h"

#include <GL/glew.h>

namespace {

bool sameFrame(const KRDrawCapsuleOptions& a, const KRDrawCapsuleOptions& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

void sendColor(const KRColor4ub& c) { glColor4ub(c.r, c.g, c.b, c.a); }

void sendTriangles(const KRCapsuleData& data, const KRArray<int>& tris, float height) {
    for (int index : tris) {
        const KRVec2f& p = data.points[index];
        glVertex2f(p.x, height - p.y);
    }
}

void sendLineLoop(const KRArray<KRVec2f>& points, const KRColor4ub& color, float height) {
    sendColor(color);
    glBegin(GL_LINE_LOOP);
    for (const KRVec2f& p : points) {
        glVertex2f(p.x, height - p.y);
    }
    glEnd();
}

// The points are system-window coordinates, flipped against the height of
// the window the driver paints (the one height every OpenGL driver is given
// by its creator).
void drawCapsuleWithOpenGL(const KRPaintDriver_3D& driver, const KRCapsuleData& data, const KRDrawCapsuleOptions& o) {
    const float height = static_cast<float>(driver.getWindowHeight());
    const bool lighting = glIsEnabled(GL_LIGHTING) == GL_TRUE;
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBegin(GL_TRIANGLES);
    sendColor(o.topColor);
    sendTriangles(data, data.topTriangles, height);
    sendColor(o.bottomColor);
    sendTriangles(data, data.bottomTriangles, height);
    glEnd();
    if (o.drawHighlight) {
        sendLineLoop(data.outline, o.highlightColor, height);
    }
    if (o.drawShadow) {
        sendLineLoop(data.outerOutline, o.shadowColor, height);
    }
    if (lighting) {
        glEnable(GL_LIGHTING);
    }
}

// The colour composed over the background by its alpha, opaque.
KRColor3ub overBackground(const KRColor4ub& c, const KRColor3ub& back) {
    return KRColorServer::getMixedColor(KRColor3ub(c.r, c.g, c.b), back, static_cast<unsigned char>(255 - c.a));
}

// The capsule's points are system-window coordinates; the driver draws in
// the painted component's.
void toComponent(const KRPaintDriver& driver, KRArray<KRVec2i>& points) {
    for (KRVec2i& p : points) {
        p = driver.sysWinToComponent(p);
    }
}

// An outline ends where the right edge meets the title bar, above its first
// point: drawn open it would leave that stretch of the right edge out (the
// OpenGL branch draws it as a loop).
void drawClosed(KRPaintDriver& driver, const KRArray<KRVec2i>& outline) {
    if (outline.size() == 0) {
        return;
    }
    KRArray<KRVec2i> loop = outline;
    loop.push_back(outline[0]);
    driver.drawPolyline(loop);
}

void drawWithImages(KRPaintDriver& driver, KRCapsuleData& data, const KRDrawCapsuleOptions& o) {
    KRColor3ub back(36, 36, 36);
    if (KRGUIStyleMgr* style = KRGUIStyleMgr::s_mgr) {
        const KRVec2i at = driver.sysWinToComponent(KRVec2i(o.x, o.y));
        driver.drawImage(style->topBar[0].cache, at);
        driver.drawTileImage(style->topBar[1].cache, KRVec2i(at.x + 4, at.y), KRPixSize(o.width - 8, o.barHeight));
        driver.drawImage(style->topBar[2].cache, KRVec2i(at.x + o.width - 4, at.y));
        if (style->backColorParam != nullptr) {
            const KRColor4ub c = style->backColorParam->getValue();
            back = KRColor3ub(c.r, c.g, c.b);
        }
    }
    data.updateOutline_PixPos();
    data.updateOutline_OutterOffset_PixPos();
    toComponent(driver, data.outlinePix);
    toComponent(driver, data.outerOutlinePix);
    if (o.drawHighlight) {
        driver.setColor(overBackground(o.highlightColor, back));
        drawClosed(driver, data.outlinePix);
    }
    if (o.drawShadow) {
        driver.setColor(overBackground(o.shadowColor, back));
        drawClosed(driver, data.outerOutlinePix);
    }
}

}  // namespace

KRDrawCapsuleCache::~KRDrawCapsuleCache() { delete data; }

void KRDrawCapsuleServer::drawCapsule(KRPaintDriver& driver, const KRDrawCapsuleOptions& options,
                                      KRDrawCapsuleCache& cache) {
    if (cache.data == nullptr) {
        cache.data = new KRCapsuleData();
        cache.data->buildDatas(options);
    } else if (!sameFrame(cache.data->options, options)) {
        cache.data->buildDatas(options);
    }
    // The geometry follows the position and size only; colours and outline
    // switches are those of this call.
    auto* glDriver = driver.isGLDriver() ? dynamic_cast<KRPaintDriver_3D*>(&driver) : nullptr;
    if (glDriver != nullptr) {
        glDriver->drawWithOpenGL([&] { drawCapsuleWithOpenGL(*glDriver, *cache.data, options); });
    } else {
        drawWithImages(driver, *cache.data, options);
    }
}
