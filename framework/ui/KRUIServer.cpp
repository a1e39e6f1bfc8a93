/*
 * Passes each UI request to the object that does the work: the current widget factory makes and
 * recognizes widgets, the parameter pool and the command manager resolve ids, and the components
 * manager's peer answers for the screen and the mouse. The shorter createScriptButton and
 * createLabel forms convert their arguments and call the fuller ones. No state is kept here, so a
 * result depends on which managers exist at the time of the call; a missing one gives null, a
 * default value or no action.
 */
#include "framework/ui/KRUIServer.h"

#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRTextResource.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringServer.h"
#include "framework/native/Qt/KRUIComponentsMgr_NO.h"
#include "framework/params/KRParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/ui/KRUIComponent.h"
#include "framework/ui/KRUIComponentsMgr.h"
#include "framework/ui/KRUIWidgetFactory.h"

namespace {

// Looked up on each call and not kept, because s_mgr can be replaced or cleared. The result is
// null without a manager, so callers test it.
KRUIComponentsMgr_NO* mgrPeer() {
    return KRUIComponentsMgr::s_mgr != nullptr ? KRUIComponentsMgr::s_mgr->getNativeObject() : nullptr;
}

}  // namespace

KRUIComponent* KRUIServer::createWidget(KRExecutiveLayerObject* object) {
    // The factory is also asked for on each call, so a change of the current factory takes effect
    // with the next widget.
    return KRUIWidgetFactory::current().createWidget(object);
}

KRUIComponent* KRUIServer::createWidget(KRExecutiveLayerObject* object, const KRClassType& type) {
    return KRUIWidgetFactory::current().createWidget(object, type);
}

KRUIComponent* KRUIServer::createButton(KRCommand* command) {
    return KRUIWidgetFactory::current().createButton(command);
}

KRUIComponent* KRUIServer::createScriptButton(KRTextResource* text, KRImageResource* image, const KRStringW& script) {
    if (KRCommandMgr::s_mgr == nullptr) {
        return nullptr;
    }
    // Unregistered, the command belongs to nobody until the button takes its
    // reference: held here, it goes when no button is made.
    const KRCountedPtr<KRCommand> command(KRCommandMgr::s_mgr->createScriptCommand(KRStringC(), KRStringC(), script));
    if (!command) {
        return nullptr;
    }
    // The text and image are set before createButton, so the factory is handed a command that
    // already has its label.
    command->setTextRsc(text);
    command->setImgRsc(image);
    return createButton(command.get());
}

KRUIComponent* KRUIServer::createScriptButton(KRTextResource* text, const KRStringW& script) {
    return createScriptButton(text, nullptr, script);
}

KRUIComponent* KRUIServer::createScriptButton(const KRStringC& text, const KRStringC& script) {
    // Held here until the command takes its own reference.
    const KRCountedPtr<KRTextResource> label(new KRTextResource(KRStringC(), KRStringServer::fromNonUnicode(text)));
    return createScriptButton(label.get(), KRStringServer::fromNonUnicode(script));
}

KRUIComponent* KRUIServer::createLabel(const KRTextResource* text, const KRImageResource* image) {
    return KRUIWidgetFactory::current().createLabel(text, image);
}

KRUIComponent* KRUIServer::createLabel(const KRStringC& textId) {
    return createLabel(KRResourceServer::findTextRsc(textId), nullptr);
}

KRUIComponent* KRUIServer::createLabel(const KRStringC& textId, const KRStringC& imageId) {
    return createLabel(KRResourceServer::findTextRsc(textId), KRResourceServer::findImageRsc(imageId));
}

KRUIComponent* KRUIServer::createEnumParamWidget(KREnumParam* param) {
    // Null is answered here and does not reach the factory, whereas createWidget and createButton
    // pass their argument on as it is.
    return param != nullptr ? KRUIWidgetFactory::current().createEnumParamWidget(param) : nullptr;
}

KRUIComponent* KRUIServer::findUICompFromELO(KRExecutiveLayerObject* object, KRUIComponent* from) {
    // This test also ends the recursion for a null child, since the loop below passes getChild's
    // result on untested.
    if (object == nullptr || from == nullptr) {
        return nullptr;
    }
    KRExecutiveLayerObject* standsFor = nullptr;
    // A widget that stands for no object cannot match, because object is not null here.
    if (KRUIWidgetFactory::current().getWidgetObject(from, standsFor) && standsFor == object) {
        return from;
    }
    // The whole subtree of one child is searched before the next child. If a grandchild under
    // child 0 and child 1 itself both stand for the object, the grandchild is returned.
    for (int i = 0; i < from->getNumChildren(); ++i) {
        if (KRUIComponent* found = findUICompFromELO(object, from->getChild(i))) {
            return found;
        }
    }
    return nullptr;
}

KRUIComponent* KRUIServer::findUICompFromELOid(const KRStringC& id, KRUIComponent* from,
                                               KRExecutiveLayerObject** found) {
    KRExecutiveLayerObject* object = nullptr;
    if (KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton()) {
        object = pool->findParam(id);
    }
    // Commands are asked only when no parameter has the id, so a parameter hides a command of the
    // same id.
    if (object == nullptr && KRCommandMgr::s_mgr != nullptr) {
        object = KRCommandMgr::s_mgr->findCommand(id);
    }
    // Written before the search, so that a caller can tell two null results apart: with *found
    // null the id is unknown, otherwise the object exists but has no widget under from.
    if (found != nullptr) {
        *found = object;
    }
    return object != nullptr ? findUICompFromELO(object, from) : nullptr;
}

KRPixSize KRUIServer::getScreenSize() {
    KRUIComponentsMgr_NO* peer = mgrPeer();
    return peer != nullptr ? peer->getScreenSize() : KRPixSize();
}

KRPixSize KRUIServer::getVirtualScreenSize() {
    KRUIComponentsMgr_NO* peer = mgrPeer();
    return peer != nullptr ? peer->getVirtualScreenSize() : KRPixSize();
}

KRPixRect KRUIServer::getVirtualScreenRect() {
    KRUIComponentsMgr_NO* peer = mgrPeer();
    return peer != nullptr ? peer->getVirtualScreenRect() : KRPixRect();
}

int KRUIServer::getNumMonitors() {
    KRUIComponentsMgr_NO* peer = mgrPeer();
    // The count can be 0, so a caller must not take one monitor for granted, for example when
    // dividing by it.
    return peer != nullptr ? peer->getNumMonitors() : 0;
}

KRVec2i KRUIServer::getMouseScreenPos() {
    KRUIComponentsMgr_NO* peer = mgrPeer();
    return peer != nullptr ? peer->getMouseScreenPos() : KRVec2i();
}

void KRUIServer::setMouseScreenPos(const KRVec2i& pos) {
    if (KRUIComponentsMgr_NO* peer = mgrPeer()) {
        peer->setMouseScreenPos(pos);
    }
}

void KRUIServer::setMousePosInComp(KRUIComponent* component, const KRVec2i& pos) {
    // Without a peer the conversion gives a default position, but setMouseScreenPos then does
    // nothing, so the mouse is not moved to it.
    setMouseScreenPos(componentToScreenPos(component, pos));
}

KRVec2i KRUIServer::componentToScreenPos(KRUIComponent* component, const KRVec2i& pos) {
    KRUIComponentsMgr_NO* peer = mgrPeer();
    return peer != nullptr ? peer->componentToScreenPos(component, pos) : KRVec2i();
}

KRVec2i KRUIServer::screenToComponentPos(KRUIComponent* component, const KRVec2i& screenPos) {
    KRUIComponentsMgr_NO* peer = mgrPeer();
    return peer != nullptr ? peer->screenToComponentPos(component, screenPos) : KRVec2i();
}

KRUIComponent* KRUIServer::pickComponentFromScreenPos(const KRVec2i&) { return nullptr; }

void KRUIServer::askRepaintAll() {
    KRUIComponent* root = KRUIComponentsMgr::s_mgr != nullptr ? KRUIComponentsMgr::s_mgr->getRootComponent() : nullptr;
    if (root == nullptr) {
        return;
    }
    // Only the root's direct children are visited; the components inside a frame are not asked one
    // by one.
    for (int i = 0; i < root->getNumChildren(); ++i) {
        KRUIComponent* frame = root->getChild(i);
        if (frame != nullptr && frame->isVisible()) {
            frame->askRepaint();
        }
    }
}

void* KRUIServer::createNewCursor(const KRImage&, KRVec2i) { return nullptr; }
