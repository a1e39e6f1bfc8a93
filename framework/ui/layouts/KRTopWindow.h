#pragma once

#include "framework/app/KRTextResource.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRCounted.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRTyped.h"
#include "framework/ui/KRSafeUICompPtr.h"
#include "framework/ui/KRUIComponent.h"

class KRFrame;
class KRTopWindowClass;
class KRTopWindowEvent;

// What every tool or panel window of the program shares: its title, the
// class record that made it, a flag word, the hook that builds its content
// and the handling of window notices. Every concrete top window is also a
// UI component (it derives from KRUIComponent too); the operations that need
// the component reach it by a cast. The class records belong to the program
// shell above this layer, reached through KRTopWindowHooks: without the
// shell's hooks no record is built and none remembers a place.
class KRTopWindow : public virtual KRTyped, public virtual KRCounted {
    KR_TYPED_DECLARE();

    // Taken into room layouts and closed before a room is rebuilt.
    static constexpr int kFlagCustomizable = 0x1;
    // The enclosing container refits its frame to the window at its next
    // layout.
    static constexpr int kFlagRefitFrame = 0x2;

    // The width the default minimum size puts in place of an unbounded one.
    static int KR_DEFAULT_TopWindow_SizeX;

    // No title, no class record, customizable.
    KRTopWindow() = default;
    // The same title (shared), class record and flags.
    KRTopWindow(const KRTopWindow& other) = default;
    ~KRTopWindow() override = default;

    // Builds the child components; the default locks the content.
    virtual void buildContent();
    // Hides and shows on collapse and expand (12, 13) and remembers the
    // frame's place or size when a move or resize ends (2, 5).
    virtual void onTopWindowEvent(KRTopWindowEvent& event);
    virtual bool showMinimizeMaximizeButton() const { return true; }
    virtual bool showCloseButton() const { return true; }

    // A counted reference; null allowed.
    void setTitle(KRTextResource* title) { m_title = title; }
    KRTextResource* getTitle() const { return m_title.get(); }
    // Not counted: the record outlives its windows.
    void setTopWinClass(KRTopWindowClass* topWindowClass) { m_class = topWindowClass; }
    KRTopWindowClass* getTopWinClass() const { return m_class; }
    int getTopWindowFlags() const { return m_topWindowFlags; }
    void setTopWindowFlags(int flags) { m_topWindowFlags = flags; }

    // The component side of the window; null for an object that is none.
    KRUIComponent* asComponent() const;
    // For windows as big as their single child: the child's preferred size,
    // with an unbounded minimum width replaced by the default width. False
    // without child or for another kind.
    bool computeKeySize_Default(KRPixSize& size, KRKeySizeTypesEnum type, int);
    bool isInTopWindowContainer() const;
    // The component's parent when it is a top-window container, else null.
    KRUIComponent* getTopWindowContainer() const;
    // The window's container sits in a pop-up frame.
    bool isInPopUpMode() const;

    // Hands a window notice to the component when it is a top window (the
    // shell's input hooks send them through here); false, doing nothing,
    // otherwise.
    static bool sendTopWindowEvent(KRUIComponent* component, KRTopWindowEvent& event);

    // Build, register and return the class record of a window kind whose
    // one window opens and closes through a switch parameter and command
    // ("TWpopup-" + id), or of a kind whose command opens one more window
    // each time. The registry owns the record.
    static KRTopWindowClass* buildTopWindowClassForSingleton(const KRClassType& type, KRStringC id);
    static KRTopWindowClass* buildTopWindowClassForNonSingleton(const KRClassType& type, KRStringC id);

private:
    KRCountedPtr<KRTextResource> m_title;
    KRTopWindowClass* m_class = nullptr;
    int m_topWindowFlags = kFlagCustomizable;
};
