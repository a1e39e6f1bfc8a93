/*
 * Keeps an object's id and finds or creates its help text by a name derived from an id. Lookups
 * through tryAutoSetHelpRscWithThisId only fill an empty help, while setHelpTextRsc and
 * tempSetHelpFromCode replace whatever is there. Changing the id leaves the help as it is, so a
 * new lookup has to be asked for.
 */
#include "framework/app/KRExecutiveLayerObject.h"

#include "framework/app/KRResourceServer.h"
#include "framework/app/KRTextResource.h"
#include "framework/core/KRStringServer.h"

KR_TYPED_DEFINE_ABSTRACT(KRExecutiveLayerObject, KRTyped);

namespace {

KRStringC helpId(const KRStringC& baseId) { return KRStringC(baseId + "-hlp"); }

}  // namespace

KRExecutiveLayerObject::~KRExecutiveLayerObject() = default;

const KRTextResource* KRExecutiveLayerObject::getTextRscEloI() const { return nullptr; }

const KRImageResource* KRExecutiveLayerObject::getImgRscEloI() const { return nullptr; }

void KRExecutiveLayerObject::setId_internal(const KRStringC& id) {
    if (id == m_id) {
        return;
    }
    // Copied because m_id is overwritten before the hook runs: an override reads the new id from
    // getId and the old one from its argument.
    const KRStringC formerId = m_id;
    m_id = id;
    onIdChanged(formerId);
}

void KRExecutiveLayerObject::onIdChanged(const KRStringC&) {}

void KRExecutiveLayerObject::autoSetHelpRscFromId() { tryAutoSetHelpRscWithThisId(m_id); }

const KRTextResource* KRExecutiveLayerObject::getHelpTextRsc() const { return m_helpTextRsc.get(); }

void KRExecutiveLayerObject::setHelpTextRsc(const KRTextResource* rsc) { m_helpTextRsc = rsc; }

bool KRExecutiveLayerObject::tryAutoSetHelpRscWithThisId(const KRStringC& baseId) {
    if (m_helpTextRsc) {
        return false;
    }
    KRTextResource* found = KRResourceServer::findTextRsc(helpId(baseId));
    if (found == nullptr) {
        return false;
    }
    m_helpTextRsc = found;
    return true;
}

void KRExecutiveLayerObject::tempSetHelpFromCode(KRStringC text) {
    const KRTextResource* label = getTextRscEloI();
    // A label with the id "open" gives "open-hlp", whatever the object's own id is.
    const KRStringC& baseId = label != nullptr ? label->getId() : m_id;
    KRTextResource* help = KRResourceServer::createRscAndAddInUndefinedTextResourceCSVFile(
        helpId(baseId), KRStringServer::fromNonUnicode(text));
    m_helpTextRsc = help;
}
