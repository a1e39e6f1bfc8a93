#pragma once

#include "framework/app/KRTextResource.h"
#include "framework/core/KRCounted.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRTyped.h"

class KRImageResource;

// Common base of the objects that users, scripts and hot keys reach by id:
// parameters and commands. It gives them an id, a reference count, an
// optional help text, and the virtual operations through which menus, widgets
// and hot-key lists ask any such object for its label and icon.
//
// Help texts follow one naming rule: the help of an object is the text
// resource whose id is a base id followed by "-hlp". The base id is the
// object's own id, or the id of its label text resource where it has one.
//
// The class is abstract in use: its class builder and clones give null.
class KRExecutiveLayerObject : public virtual KRTyped, public virtual KRCounted {
    KR_TYPED_DECLARE();

    // Empty id, no help.
    KRExecutiveLayerObject() = default;
    // Releases the help resource.
    ~KRExecutiveLayerObject() override;

    // The label text resource; null here (commands and labelled parameters
    // answer theirs).
    virtual const KRTextResource* getTextRscEloI() const;
    // The icon resource; null here (commands answer theirs).
    virtual const KRImageResource* getImgRscEloI() const;
    // Looks the help up with the object's own id as base id (see
    // tryAutoSetHelpRscWithThisId); a help already set is kept.
    virtual void autoSetHelpRscFromId();

    // The id every lookup compares by exact bytes, case included.
    const KRStringC& getId() const { return m_id; }
    // Replaces the id; nothing checks that it is unique. A different id is
    // announced to onIdChanged.
    void setId_internal(const KRStringC& id);

    const KRTextResource* getHelpTextRsc() const;
    // Takes a reference on rsc (when not null) before releasing the previous
    // help; null removes the help. Setting the current help keeps it alive.
    void setHelpTextRsc(const KRTextResource* rsc);

    // When no help is set, the text resource whose id is baseId + "-hlp"
    // becomes the help: true. False when a help is already set (it is never
    // replaced by a lookup) or no such resource is registered (none is
    // created).
    bool tryAutoSetHelpRscWithThisId(const KRStringC& baseId);

    // Gives the object a help text that no resource file defines: registers a
    // new text resource with the id base + "-hlp" and the text decoded from
    // UTF-8, and makes it the help, replacing any help already set. The base
    // is the id of the object's label resource (getTextRscEloI) when it has
    // one, else the object's own id. No search for an existing resource with
    // the same id is made.
    void tempSetHelpFromCode(KRStringC text);

protected:
    // Runs after setId_internal gave the object a different id; nothing
    // here. Holders that find objects by id hear of renames through it.
    virtual void onIdChanged(const KRStringC& formerId);

    // A copy has the same id and help and a count of 0.
    KRExecutiveLayerObject(const KRExecutiveLayerObject& other) = default;
    KRExecutiveLayerObject& operator=(const KRExecutiveLayerObject& other) = default;

private:
    KRStringC m_id;
    // The counted pointer needs a mutable target for its count; the help is
    // only ever handed out as const.
    KRCountedPtr<const KRTextResource> m_helpTextRsc;
};
