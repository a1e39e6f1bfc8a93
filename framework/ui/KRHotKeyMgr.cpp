/*
 * Keeps the tree of hot-key contexts and sends key events and lookups from the current context up
 * through its parents. Files are applied to contexts by name, and saving writes all contexts back.
 * The interactive step holds a target between startDefineHotKeyStep and endDefineHotKeyStep; the
 * key-up in between removes the target's old binding, assigns the new one and saves if the manager
 * is marked modified. Hits go into a static ring of texts, from which the display string is
 * rebuilt only when asked for after a new hit.
 */
#include "framework/ui/KRHotKeyMgr.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/core/KRDiskServer.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRStringServer.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/ui/KRHotKeyContext.h"
#include "framework/ui/KRHotKeyFile.h"
#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRMessageBox.h"
#include "framework/ui/KRUIComponentsInternal.h"

KRHotKeyMgr* KRHotKeyMgr::s_mgr = nullptr;
KRArray<KRStringC> KRHotKeyMgr::s_lastHitHotKeys_text;
int KRHotKeyMgr::s_lastHitHotKeys_cycleStart = 0;
bool KRHotKeyMgr::s_lastHitHotKeys_FinalStringInvalid = false;

namespace {

// Size of the ring of hit texts; the constructor, recordHit and updateLastHotKeysText all rely on
// the array having just this size.
constexpr int kLastHitCount = 5;
const char* const kRootContextName = "root-context";

void redrawAllDocumentViews() {
    if (KRApplication::s_app) {
        KRApplication::s_app->redrawAllDocumentViews();
    }
}

// Empty without a data folder: the files never land in the working folder.
KRStringW localDataFile(const char* name) {
    const KRStringW folder = KRApplication::s_app ? KRApplication::s_app->getLocalAppDatasFolder() : KRStringW();
    return folder.empty() ? KRStringW() : KRDiskServer::concatPathAndFileName(folder, KRStringC(name));
}

KRStringW orUserFile(const KRStringW& path) { return path.empty() ? KRHotKeyMgr::getUserShortCutFilePath() : path; }

// What the file's record stands for: a bool param (any kind but 0) or a
// command; null when there is none of that id.
KRExecutiveLayerObject* findTarget(const KRHotKeyFile::Record& record) {
    if (record.kind != 0) {
        KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
        return pool ? pool->findParam(record.targetId) : nullptr;
    }
    return KRCommandMgr::s_mgr ? KRCommandMgr::s_mgr->findCommand(record.targetId) : nullptr;
}

// The target is looked up first, so a record with an unknown id neither adds a hot key nor
// overwrites the one on its combination.
void applyRecord(KRHotKeyContext& context, const KRHotKeyFile::Record& record) {
    KRExecutiveLayerObject* target = findTarget(record);
    if (!target) {
        return;
    }
    // Only this context is searched, not its parents: a combination that the root also has is
    // still added here and then hides the root's.
    if (KRHotKey* existing = context.findHotKey(record.keyCode, record.modifiers)) {
        context.updShortCut(existing, record.keyCode, record.modifiers, target, false);
        return;
    }
    if (record.kind != 0) {
        context.addHotKey_Param(record.keyCode, record.modifiers, record.targetId, false);
    } else {
        context.addHotKey_Cmd(record.keyCode, record.modifiers, record.targetId, false);
    }
}

// The name the question shows for a target: its text, else its id.
KRStringC displayText(const KRExecutiveLayerObject* target) {
    if (!target) {
        return KRStringC();
    }
    const KRTextResource* text = target->getTextRscEloI();
    if (text && !text->getText().empty()) {
        return KRStringServer::toAscii(text->getText());
    }
    return target->getId();
}

// Any answer but Yes counts as keeping the other target's hot key.
bool userKeepsOtherHotKey(const KRHotKey& existing) {
    KRStringC question;
    question.printf("HotKey (%s) already assigned to '%s'. Update ?",
                    KRStringServer::toAscii(existing.toString()).c_str(), displayText(existing.getTarget()).c_str());
    const int answer =
        KRMessageBox::messageBox(KRStringServer::fromNonUnicode(KRStringC("Warning")),
                                 KRStringServer::fromNonUnicode(question), KRMessageBox::Yes | KRMessageBox::No, 0, 0);
    return answer != KRMessageBox::Yes;
}

}  // namespace

void KRHotKeyMgr::initShortCutMgr() {
    if (!s_mgr) {
        s_mgr = new KRHotKeyMgr();
    }
}

void KRHotKeyMgr::releaseShortCutMgr() {
    delete s_mgr;
    s_mgr = nullptr;
}

KRHotKeyMgr::KRHotKeyMgr() {
    // The root is the one context made with a null parent, which is what ends the loops up the
    // chain.
    m_rootContext = new KRHotKeyContext(KRStringC(kRootContextName), nullptr);
    m_currentContext = m_rootContext;
    m_contexts.push_back(m_rootContext);
    // The ring is static and outlives a manager, so a new one empties it and starts again at slot
    // 0.
    s_lastHitHotKeys_text.clear();
    s_lastHitHotKeys_text.resize(kLastHitCount);
    s_lastHitHotKeys_cycleStart = 0;
}

KRHotKeyMgr::~KRHotKeyMgr() {
    // The manager made every context, so it deletes them all.
    for (KRHotKeyContext* context : m_contexts) {
        delete context;
    }
    m_contexts.clear();
}

// A name already in use is not refused, but getContext goes on returning the earlier context, so
// the later one cannot be reached by name.
KRHotKeyContext* KRHotKeyMgr::createHotKeyContext(const KRStringC& name, KRHotKeyContext* parent) {
    auto* context = new KRHotKeyContext(name, parent ? parent : m_rootContext);
    m_contexts.push_back(context);
    return context;
}

KRHotKeyContext* KRHotKeyMgr::getContext(const KRStringC& name) const {
    for (KRHotKeyContext* context : m_contexts) {
        if (context->getName() == name) {
            return context;
        }
    }
    return nullptr;
}

void KRHotKeyMgr::setCurrentContext(const KRStringC& name) {
    if (KRHotKeyContext* context = getContext(name)) {
        m_currentContext = context;
    }
}

KRHotKey* KRHotKeyMgr::findHotKey(int keyCode, KRModifierFlags modifiers, KRHotKeyContext** found) const {
    // The nearest context wins: if both the current context and the root bind the same
    // combination, the current one's hot key is returned. The out parameter is left untouched when
    // nothing is found, so callers must initialise it.
    for (KRHotKeyContext* context = m_currentContext; context; context = context->getParent()) {
        if (KRHotKey* hotKey = context->findHotKey(keyCode, modifiers)) {
            if (found) {
                *found = context;
            }
            return hotKey;
        }
    }
    return nullptr;
}

KRHotKey* KRHotKeyMgr::findHotKey(const KRExecutiveLayerObject* target, KRHotKeyContext** found) const {
    for (KRHotKeyContext* context = m_currentContext; context; context = context->getParent()) {
        if (KRHotKey* hotKey = context->findHotKey(target)) {
            if (found) {
                *found = context;
            }
            return hotKey;
        }
    }
    return nullptr;
}

bool KRHotKeyMgr::doKeyEvent(KRKeyEvent& event) {
    if (event.isModifierKey(true)) {
        return false;
    }
    for (KRHotKeyContext* context = m_currentContext; context; context = context->getParent()) {
        // A context that does not run the event passes it on to its parent, so the walk ends at
        // the first one that reports true, not at the first one holding the combination.
        if (context->doKeyEvent(event)) {
            return true;
        }
    }
    return false;
}

void KRHotKeyMgr::clearShortCuts() {
    for (KRHotKeyContext* context : m_contexts) {
        context->clearShortCuts();
    }
}

KRStringW KRHotKeyMgr::getDefaultShortCutFilePath() { return localDataFile("default-hotkeys.data"); }

KRStringW KRHotKeyMgr::getUserShortCutFilePath() { return localDataFile("hotkeys.data"); }

bool KRHotKeyMgr::saveShortCuts(const KRStringW& path) {
    const KRStringW target = orUserFile(path);
    if (!KRHotKeyFile::write(target, m_contexts)) {
        KRLogServer::userLog("Hot keys not saved: cannot write '%s'", KRStringServer::toAscii(target).c_str());
        return false;
    }
    // Cleared only after a successful write, so that after a failure saveUserFileIfModified still
    // tries again.
    m_modified = false;
    return true;
}

// Merges into what the contexts already hold; a caller that wants only the file's hot keys must
// call clearShortCuts first, as resetShortCuts does. For results other than kRead the block array
// is empty and the loop does nothing. A file without hot keys still counts as loaded.
bool KRHotKeyMgr::loadShortCuts(const KRStringW& path) {
    const KRStringW source = orUserFile(path);
    KRArray<KRHotKeyFile::ContextBlock> blocks;
    const KRHotKeyFile::ReadResult result = KRHotKeyFile::read(source, blocks);
    if (result == KRHotKeyFile::kDamaged) {
        KRLogServer::userLog("Hot keys not loaded: '%s' is damaged", KRStringServer::toAscii(source).c_str());
    }
    for (const KRHotKeyFile::ContextBlock& block : blocks) {
        KRHotKeyContext* context = getContext(block.name);
        if (!context) {
            continue;
        }
        for (const KRHotKeyFile::Record& record : block.records) {
            applyRecord(*context, record);
        }
    }
    return result == KRHotKeyFile::kRead || result == KRHotKeyFile::kNoHotKeys;
}

bool KRHotKeyMgr::resetShortCuts() {
    const KRStringW defaults = getDefaultShortCutFilePath();
    KRArray<KRHotKeyFile::ContextBlock> blocks;
    // This first read only tests the file, before anything is cleared; loadShortCuts reads it
    // again. Only damage stops the reset: with no default file the contexts end up empty and are
    // saved that way.
    if (KRHotKeyFile::read(defaults, blocks) == KRHotKeyFile::kDamaged) {
        KRLogServer::userLog("Hot keys not reset: '%s' is damaged", KRStringServer::toAscii(defaults).c_str());
        return false;
    }
    clearShortCuts();
    loadShortCuts(defaults);
    return saveShortCuts(KRStringW());
}

bool KRHotKeyMgr::startDefineHotKeyStep(KRUIComponent* component, KRExecutiveLayerObject* target) {
    if (!target) {
        return false;
    }
    // Starting while a step is running just replaces its component and target.
    m_defineStepActive = true;
    m_defineComponent = component;
    m_defineTarget = target;
    redrawAllDocumentViews();
    return true;
}

void KRHotKeyMgr::endDefineHotKeyStep() {
    m_defineStepActive = false;
    m_defineComponent = nullptr;
    m_defineTarget = nullptr;
    // Reset before the redraw, so that the component and target drawn last during the step are not
    // remembered beyond it.
    KRUIComponentsInternal::m_lastDrawnHelp_UIComponent = nullptr;
    KRUIComponentsInternal::m_lastDrawnHotKey_ELO = nullptr;
    redrawAllDocumentViews();
}

void KRHotKeyMgr::saveUserFileIfModified() {
    if (m_modified) {
        saveShortCuts(KRStringW());
    }
}

// Looks only in the current context; a hot key the target has in a parent stays. Removal shifts
// the remaining hot keys, so pointers to them must be fetched again afterwards.
void KRHotKeyMgr::removeTargetHotKey() {
    if (KRHotKey* hotKey = m_currentContext->findHotKey(m_defineTarget.get())) {
        m_currentContext->rmvShortCut(hotKey);
    }
}

// Searches the current context and then the root, leaving out parents in between. The context is
// set even when null is returned, and is then the root, so it means something only together with a
// found hot key.
KRHotKey* KRHotKeyMgr::findForDefinition(int keyCode, KRModifierFlags modifiers, KRHotKeyContext*& context) const {
    context = m_currentContext;
    if (KRHotKey* hotKey = m_currentContext->findHotKey(keyCode, modifiers)) {
        return hotKey;
    }
    context = m_rootContext;
    return m_rootContext->findHotKey(keyCode, modifiers);
}

// The step acts on key-up events; other events return unconsumed. The order of the tests matters:
// the removal and cancel keys must be recognised before a combination is assigned.
void KRHotKeyMgr::onKeyEvent_DefHotKeyStep(KRKeyEvent& event) {
    if (!m_defineTarget) {
        endDefineHotKeyStep();
        event.consume();
        return;
    }
    if (event.getKeyEventType() != kKRKeyEvent_Up) {
        return;
    }
    const int keyCode = event.getKeyCode();
    // Bits outside the modifier-key mask are dropped, so that the comparisons below and the stored
    // combination depend on modifier keys alone.
    const KRModifierFlags modifiers = event.getModifiers() & kKRModifierKeyMask;
    // Letting go of a modifier by itself, or a key without a code, is swallowed and the step goes
    // on waiting.
    if (event.isModifierKey(true) || keyCode == 0) {
        event.consume();
        return;
    }
    // The modifiers must be exactly Control: Ctrl+Shift+Delete falls through and can be assigned
    // like another combination.
    if (keyCode == kKRKey_Delete && modifiers == kKRModifierControl) {
        removeTargetHotKey();
        endDefineHotKeyStep();
        saveUserFileIfModified();
        event.consume();
        return;
    }
    // Cancels without touching a binding and, unlike the other endings, leaves the event
    // unconsumed. Escape with a modifier can still be assigned.
    if (keyCode == kKRKey_Escape && modifiers == 0) {
        endDefineHotKeyStep();
        return;
    }
    event.consume();
    // False means the user said No to taking the combination: the step stays active and waits for
    // another key.
    if (!assignDefinedKey(keyCode, modifiers)) {
        redrawAllDocumentViews();
        return;
    }
    saveUserFileIfModified();
    endDefineHotKeyStep();
}

// Returns false only for the user's No. An assignment that fails is reported in a message box but
// still returns true, so the step ends.
bool KRHotKeyMgr::assignDefinedKey(int keyCode, KRModifierFlags modifiers) {
    KRExecutiveLayerObject* target = m_defineTarget.get();
    KRHotKeyContext* context = nullptr;
    const KRHotKey* existing = findForDefinition(keyCode, modifiers, context);
    // The target's own binding goes only once the user agreed to take the
    // combination from another target: a No keeps everything as it was.
    if (existing && existing->getTarget() != target && userKeepsOtherHotKey(*existing)) {
        return false;
    }
    removeTargetHotKey();
    // Looked up again: the removal moved the hot keys after it.
    KRHotKey* taken = findForDefinition(keyCode, modifiers, context);
    // An existing binding is changed in the context that holds it, which may be the root, while a
    // new one goes into the current context. The second lookup has set the context that matches
    // the hot key found.
    const bool assigned = taken ? context->updShortCut(taken, keyCode, modifiers, target, false)
                                : m_currentContext->addHotKey(keyCode, modifiers, target, false);
    if (!assigned) {
        KRMessageBox::messageBox(KRStringServer::fromNonUnicode(KRStringC("Warning")),
                                 KRStringServer::fromNonUnicode(KRStringC("Failed To Assign hotkey")));
    }
    return true;
}

// Writes at the start index and then moves it on, so the index again points at the oldest entry:
// after slot 4 comes (4 + 1) % 5 = 0. The flag makes getLastHotKeysText rebuild its string.
void KRHotKeyMgr::recordHit(const KRStringC& text) {
    if (s_lastHitHotKeys_text.size() != kLastHitCount) {
        s_lastHitHotKeys_text.resize(kLastHitCount);
    }
    s_lastHitHotKeys_text[s_lastHitHotKeys_cycleStart] = text;
    s_lastHitHotKeys_FinalStringInvalid = true;
    s_lastHitHotKeys_cycleStart = (s_lastHitHotKeys_cycleStart + 1) % kLastHitCount;
}

void KRHotKeyMgr::updateLastHotKeysText() {
    m_lastHitHotKeysText.clear();
    if (s_lastHitHotKeys_text.size() != kLastHitCount) {
        return;
    }
    // From the oldest slot the walk wraps round: a start of 2 gives slots 2, 3, 4, 0, 1. Empty
    // slots add nothing, but only the first goes without spaces: after a single hit "A" in slot 0
    // the start is 1, and the text is two spaces and "A".
    const int start = s_lastHitHotKeys_cycleStart;
    m_lastHitHotKeysText += s_lastHitHotKeys_text[start];
    for (int step = 1; step < kLastHitCount; ++step) {
        const KRStringC& entry = s_lastHitHotKeys_text[(start + step) % kLastHitCount];
        if (!entry.empty()) {
            m_lastHitHotKeysText += "  ";
            m_lastHitHotKeysText += entry;
        }
    }
}

const KRStringC& KRHotKeyMgr::getLastHotKeysText() {
    if (s_lastHitHotKeys_FinalStringInvalid) {
        // Cleared before the rebuild; until the next recordHit the stored string is returned as it
        // is.
        s_lastHitHotKeys_FinalStringInvalid = false;
        updateLastHotKeysText();
    }
    return m_lastHitHotKeysText;
}
