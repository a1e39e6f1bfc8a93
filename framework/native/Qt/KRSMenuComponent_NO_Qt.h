#pragma once

#include "framework/app/KRNativeObject.h"

#include <QPointer>

class KRSMenuComponent;
class QAction;
class QObject;

// The peer of one menu entry: builds the entry's platform object once (an
// action for command, switch and enum-switch entries, a QMenu for sub-menus
// and entries with children, nothing for separators or entries whose parent
// has no platform menu) and refreshes its check mark and enabled state.
//
// The platform object is watched (QPointer): when Qt deletes it with its
// parent menu or window, the peer forgets it instead of deleting it again.
class KRSMenuComponent_NO_Qt : public KRNativeObject {
    KR_TYPED_DECLARE();

    KRSMenuComponent_NO_Qt() = default;
    explicit KRSMenuComponent_NO_Qt(KRSMenuComponent* entry);
    // A copy holds no platform object: two peers would delete it twice.
    KRSMenuComponent_NO_Qt(const KRSMenuComponent_NO_Qt& other);
    KRSMenuComponent_NO_Qt& operator=(const KRSMenuComponent_NO_Qt&) = delete;
    // Takes the platform object out of its menus and lets it go.
    ~KRSMenuComponent_NO_Qt() override;

    // Builds the platform object when there is none; nothing once built.
    virtual void update();
    // When this peer has a platform object, builds the child at the index
    // (-1: the last child); it is appended to the platform menu.
    virtual void onChildAdded(int index);
    // A removed entry's platform object goes with the entry's peer.
    virtual void onChildRemoved(int) {}

    void updateChecked();
    void updateEnabled();
    void updateEnabled_Rec();
    // The platform object of the entry's parent's peer; null without parent.
    static QObject* getParentQObject(KRSMenuComponent* entry);

    // The entry this peer belongs to; null for an unbound peer.
    KRSMenuComponent* getEntry() const;
    QObject* getPlatformObject() const { return m_platformObject.data(); }

    // What choosing the entry's action does (the action calls it): runs the
    // command, switches the param or selects the item; with Ctrl and Alt
    // held (Shift not), starts assigning a hot key instead.
    void onActionChosen(QAction* action);

protected:
    void setPlatformObject(QObject* object) { m_platformObject = object; }
    // Lets the platform object go: out of every menu showing it at once,
    // deleted once the event loop comes back (now without an application).
    void releasePlatformObject();

private:
    void buildSubMenu(QObject* parent, KRSMenuComponent& entry);
    void buildSeparator(QObject* parent);
    void buildAction(QObject* parent, KRSMenuComponent& entry);

    QPointer<QObject> m_platformObject;
};
