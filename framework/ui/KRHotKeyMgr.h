#pragma once

#include "framework/app/KRExecutiveLayerObject.h"
#include "framework/app/KRModifierFlags.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"
#include "framework/ui/KRSafeUICompPtr.h"

class KRHotKey;
class KRHotKeyContext;
class KRKeyEvent;
class KRUIComponent;

// The one owner of the desktop program's hot keys (s_mgr, from the
// framework's initialisation to its release). It holds the hot-key contexts
// (the root context "root-context" first), knows the current context, which
// heads the lookup chain (the current one, then its parents up to the root),
// runs the key events no component consumed through that chain, assigns hot
// keys interactively, keeps the texts of the last five hot keys hit, and
// reads and writes the hot-key files of the local data folder.
class KRHotKeyMgr {
public:
    static KRHotKeyMgr* s_mgr;
    // Makes the manager when there is none.
    static void initShortCutMgr();
    // Deletes it; s_mgr is null afterwards.
    static void releaseShortCutMgr();

    KRHotKeyMgr();
    KRHotKeyMgr(const KRHotKeyMgr&) = delete;
    KRHotKeyMgr& operator=(const KRHotKeyMgr&) = delete;
    // Deletes every context it made.
    virtual ~KRHotKeyMgr();

    // A new context (owned by the manager) whose parent is `parent`, or the
    // root context when that is null; the current context stays.
    KRHotKeyContext* createHotKeyContext(const KRStringC& name, KRHotKeyContext* parent);
    KRHotKeyContext* getRootContext() const { return m_rootContext; }
    KRHotKeyContext* getCurrentContext() const { return m_currentContext; }
    const KRArray<KRHotKeyContext*>& getContexts() const { return m_contexts; }
    // The first context of exactly that name; null when none.
    KRHotKeyContext* getContext(const KRStringC& name) const;
    // Nothing changes when no context has the name.
    void setCurrentContext(const KRStringC& name);

    // The first hot key that a context of the chain has, and that context
    // (when `context` is not null); null when none has one.
    KRHotKey* findHotKey(int keyCode, KRModifierFlags modifiers, KRHotKeyContext** context) const;
    KRHotKey* findHotKey(const KRExecutiveLayerObject* target, KRHotKeyContext** context) const;

    // Runs the event through the chain until a context runs it; true when
    // one did. Modifier keys alone never run a hot key.
    bool doKeyEvent(KRKeyEvent& event);
    // Empties every context.
    void clearShortCuts();
    void logShortCuts() const {}

    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

    // The local data folder's "default-hotkeys.data" and "hotkeys.data";
    // empty when the application has no such folder.
    static KRStringW getDefaultShortCutFilePath();
    static KRStringW getUserShortCutFilePath();
    // Writes every context to the file (empty: the user file) through a
    // temporary file; false, with the former file intact and the manager
    // still modified, when it could not be written.
    bool saveShortCuts(const KRStringW& path);
    // Applies the file's hot keys (empty: the user file) to the contexts of
    // the same names: a combination a context has already gets the file's
    // target, others are added; unknown contexts and targets are skipped.
    // A damaged file is refused whole (logged); false then, and when there is
    // no file.
    bool loadShortCuts(const KRStringW& path);
    // Back to the defaults: every hot key goes, the default file's come in,
    // and the user file is written. A damaged default file changes nothing.
    bool resetShortCuts();

    // Interactive assignment of a hot key to a command or param: false for a
    // null target. While it runs, key events go to onKeyEvent_DefHotKeyStep
    // and no hot key runs; it ends at the key-up that completes it, at
    // Escape or at Ctrl+Delete (which removes the target's hot key).
    bool startDefineHotKeyStep(KRUIComponent* component, KRExecutiveLayerObject* target);
    void endDefineHotKeyStep();
    void onKeyEvent_DefHotKeyStep(KRKeyEvent& event);
    bool isDefineHotKeyStepActive() const { return m_defineStepActive; }
    KRExecutiveLayerObject* getDefineHotKeyTarget() const { return m_defineTarget.get(); }

    // The last hot keys hit, oldest first, each after two spaces (the
    // oldest slot without them).
    void updateLastHotKeysText();
    const KRStringC& getLastHotKeysText();
    // Stores a hit's text in the ring, over the oldest entry.
    static void recordHit(const KRStringC& text);

    static KRArray<KRStringC> s_lastHitHotKeys_text;
    static int s_lastHitHotKeys_cycleStart;
    static bool s_lastHitHotKeys_FinalStringInvalid;

private:
    // Gives the step's target the combination; false, the step waiting,
    // when the user keeps another target's hot key.
    bool assignDefinedKey(int keyCode, KRModifierFlags modifiers);
    // The hot key on the combination in the current context, else in the
    // root context, and the context holding it.
    KRHotKey* findForDefinition(int keyCode, KRModifierFlags modifiers, KRHotKeyContext*& context) const;
    void removeTargetHotKey();
    void saveUserFileIfModified();

    KRHotKeyContext* m_rootContext = nullptr;
    KRHotKeyContext* m_currentContext = nullptr;
    KRArray<KRHotKeyContext*> m_contexts;
    bool m_defineStepActive = false;
    KRSafeUICompPtr m_defineComponent;
    // Counted, so that the target outlives a step it is deleted during.
    KRCountedPtr<KRExecutiveLayerObject> m_defineTarget;
    bool m_modified = false;
    KRStringC m_lastHitHotKeysText;
};
