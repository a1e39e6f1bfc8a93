#pragma once

#include "framework/native/Qt/KRUIComponent_NO.h"

class KRScrollArea;
class myQScrollArea;

// The native peer of a KRScrollArea: a platform scroll area inside the
// window of the nearest ancestor that has one, whose scrolled widget is the
// peer's own widget, where the area's content is drawn and whose events go
// to the content (so the content's coordinates are those of that widget).
// The scroll area itself takes the keyboard focus and scrolls with its bar,
// the wheel the content leaves and Up, Down, PageUp and PageDown; it draws
// the focus mark in the margin around its view. Mouse and wheel events stop
// at it: the window around it would hand them to the content at unscrolled
// places.
//
// The platform area exists only while the component is attached under the
// root inside a window; it is made again only when that window changes, so
// the scroll position stays across updates.
class KRScrollArea_NO : public KRUIComponent_NO {
    KR_TYPED_DECLARE();

    // Without component or widget (the class record's instance).
    KRScrollArea_NO() = default;
    explicit KRScrollArea_NO(KRScrollArea* area);
    // The same component; no widget.
    KRScrollArea_NO(const KRScrollArea_NO& other) : KRTyped(other), KRUIComponent_NO(other) {}
    ~KRScrollArea_NO() override;

    // Makes the platform area (once per window), places, sizes and shows it,
    // and brings the view up to date; drops it when the component is
    // detached or in no window.
    void update() override;
    // The content widget goes with the platform area: both are forgotten.
    bool onQWidgetDestroyed() override;
    void destroyQtWidget(bool later) override;

    // The area was laid out or scrolled: the content widget takes the
    // content's size, the bar shows as the area says, and the view goes to
    // the area's scroll position.
    void onViewChanged();
    // From the platform area: its view scrolled to pos.
    void onViewScrolled(int pos);

    KRScrollArea* getScrollArea() const;
    // The platform area; null while there is none.
    myQScrollArea* getQtScrollArea() const { return m_area; }
    // The style's scroll-bar width; 14 without a platform application.
    static int platformBarExtent();

protected:
    // The platform area is placed, sized, shown and focused as the
    // component.
    QWidget* getPlacedWidget() const override;

private:
    void buildArea(QWidget* parent);

    myQScrollArea* m_area = nullptr;
};
