#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"
#include "framework/ui/KRHotKey.h"

class KRCommand;
class KRHotKeyEvent;
class KRKeyEvent;
class KRTool;

// A named set of hot keys, one link of the hot-key manager's lookup chain
// (its parent is the next context looked in; null for the root context).
// Hot keys keep the order they were added in; a second hot key on the same
// combination is kept, and lookups find the first. Every change made through
// a context marks the manager modified, except clearShortCuts.
//
// The bool argument of the add and update operations has no effect.
// Pointers to hot keys stay valid until the context's hot keys change.
class KRHotKeyContext {
public:
    KRHotKeyContext(const KRStringC& name, KRHotKeyContext* parent);
    KRHotKeyContext(const KRHotKeyContext&) = delete;
    KRHotKeyContext& operator=(const KRHotKeyContext&) = delete;
    virtual ~KRHotKeyContext() = default;

    const KRStringC& getName() const { return m_name; }
    const KRStringW& getUIName() const { return m_uiName; }
    void setUIName(const KRStringW& name) { m_uiName = name; }
    KRHotKeyContext* getParent() const { return m_parent; }
    const KRArray<KRHotKey>& getHotKeys() const { return m_hotKeys; }

    // The first hot key on exactly that code and modifier word; null when
    // none. Repeated presses of one hot key are answered from a cache.
    KRHotKey* findHotKey(int keyCode, KRModifierFlags modifiers) const;
    // The first hot key with that target; null when none.
    KRHotKey* findHotKey(const KRExecutiveLayerObject* target) const;
    KRHotKey* findHotKeyFromCmd(const KRCommand* command) const;
    // Appends every hot key of the command.
    void findHotKeysFromCmd(KRArray<KRHotKey*>& out, const KRCommand* command) const;
    // The command of the first hot key on that combination that runs a
    // command; hot keys of other targets are passed over.
    KRCommand* findCommand(int keyCode, KRModifierFlags modifiers) const;

    // Appends a hot key; false for a null target.
    bool addHotKey(int keyCode, KRModifierFlags modifiers, KRExecutiveLayerObject* target, bool);
    // For the tool's switch param, which hands the hot key's events to the
    // tool; false for a null tool.
    bool addHotKey(int keyCode, KRModifierFlags modifiers, KRTool* tool, bool);
    // For the command with that id, else the bool param with that id; false
    // when there is neither.
    bool addHotKey(int keyCode, KRModifierFlags modifiers, const KRStringC& id, bool);
    bool addHotKey_Cmd(int keyCode, KRModifierFlags modifiers, const KRStringC& id, bool);
    bool addHotKey_Param(int keyCode, KRModifierFlags modifiers, const KRStringC& id, bool);
    // Gives the hot key (of any context) that combination and target; false
    // for a null hot key or target.
    bool updShortCut(KRHotKey* hotKey, int keyCode, KRModifierFlags modifiers, KRExecutiveLayerObject* target, bool);
    // Removes one of this context's hot keys; false for any other pointer.
    bool rmvShortCut(KRHotKey* hotKey);
    // Removes every hot key without marking the manager modified.
    void clearShortCuts();
    // The last hot key added; null when there is none.
    KRHotKey* getLastAddedShorCut();
    void logShortCuts() const {}

    // Runs the hot key that matches the event (a command on a key-down, a
    // bool param toggled once per press), after the target's scope has seen
    // the event; true, with the event consumed, when it ran or the scope took
    // the event over.
    bool doKeyEvent(KRKeyEvent& event);

private:
    static bool runCommand(KRHotKey& hotKey, KRCommand& command, KRKeyEvent& event);
    static bool switchParam(KRHotKey& hotKey, KRBoolParam& param, KRKeyEvent& event);
    // Offers the event to the target's scope; true when the scope consumed it.
    static bool offerToScope(KRHotKey& hotKey, KRKeyEvent& event);

    KRStringC m_name;
    KRStringW m_uiName;
    KRHotKeyContext* m_parent = nullptr;
    KRArray<KRHotKey> m_hotKeys;
    mutable int m_cacheIndex = -1;
    mutable KRModifierFlags m_cacheModifiers = 0;
    mutable int m_cacheKeyCode = 0;
};

// Records a hit in the manager's ring of last hit hot keys: the hot key's
// text in quotes. A target with a scope records only key-downs and long-press
// starts; any other target, every hit.
void addCurHotKeyEventText(const KRHotKey* hotKey, const KRKeyEvent& event);
// The same for the event's hot key and key event, when its show-text flag is
// set.
void addCurHotKeyEventText(const KRHotKeyEvent& event);
