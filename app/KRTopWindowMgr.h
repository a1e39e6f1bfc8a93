#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/ui/KRSafeUICompPtr.h"

class KRClassType;
class KRFrame;
class KRTopWindow;
class KRTopWindowClass;
class KRUIComponent;

// The registry of the top-window class records, in registration order (it
// owns them), and the questions about where a top window sits in the tree.
// Every search is linear; the first match wins.
class KRTopWindowMgr {
public:
    static KRTopWindowMgr* getMgr();
    ~KRTopWindowMgr();

    // Appends the record (each builder registers its record once).
    void addTopWindowClass(const KRTopWindowClass* record);
    // By the very class-type object.
    KRTopWindowClass* findTopWindowClass(const KRClassType& type) const;
    // By id; an empty id finds the first non-singleton record.
    KRTopWindowClass* findTopWindowClass(const KRStringC& id) const;
    void removeAllTopWindowClasses();
    const KRArray<KRTopWindowClass*>& getTopWindowClasses() const { return m_classes; }

    void onTopWindowCtor(KRTopWindow*) {}
    void onTopWindowDtor(KRTopWindow*) {}

    // The window a frame or a container shows, null when none.
    static KRTopWindow* getTopWindowUnder(KRUIComponent* component);
    // The frame around the window's container; null for a window placed in a
    // frame directly.
    static KRFrame* getContainingFrame(KRTopWindow* window);
    static KRUIComponent* getTopWindowContainer(KRTopWindow* window);
    // Every top window of the subtree, the component included, depth first.
    static void getAllTopWindowsUnder(KRUIComponent* component, KRArray<KRTopWindow*>& out);
    static void getAllTopWindowsUnder(KRUIComponent* component, KRArray<KRSafeUICompPtr>& out);

    static bool isTopWindowContainer(const KRUIComponent* component);

private:
    KRTopWindowMgr() = default;

    KRArray<KRTopWindowClass*> m_classes;
};
