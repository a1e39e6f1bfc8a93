/*
 * Keeps a choice as an index into an item list and translates between index, item id and user id.
 * Selecting by id or user id, stepping, copying and loading all end in setSelectedItem(int), which
 * detects the change, notifies and requests the auto-save. The default setters and the list
 * builders write the indexes directly and send no value-changed event; a rebuilt list is announced
 * by the global modification event instead.
 */
#include "framework/params/KREnumParam.h"

#include "framework/app/KRResourceServer.h"
#include "framework/core/KRBinaryFile.h"
#include "framework/core/KRStringServer.h"
#include "framework/params/KRIntParam.h"

#include <climits>

KR_TYPED_DEFINE(KREnumParam, KRParamWithTextRsc);

KREnumParam::KREnumParam() = default;

KREnumParam::KREnumParam(const KRStringC& id) : KRParam(id) {}

KREnumParam::KREnumParam(const KRStringC& id, int selectedIndex) : KRParam(id), m_selectedIndex(selectedIndex) {}

KREnumParam::~KREnumParam() = default;

// ---- Value interface --------------------------------------------------------

bool KREnumParam::isAtDefaultValue() const { return m_selectedIndex == m_defaultIndex; }

// A default that was never set is passed on as -1, so this can also clear the selection, with the
// usual event.
void KREnumParam::setWithDefaultValue() { setSelectedItem(m_defaultIndex, nullptr); }

bool KREnumParam::copyValue(const KRParam* from, KRTyped*) {
    if (from == nullptr) {
        return false;
    }
    if (const KREnumParam* other = dynamic_cast<const KREnumParam*>(from)) {
        // A copy: the handlers of the change may rebuild other's items.
        const KRStringC id = other->getItemIdFromIndex(other->m_selectedIndex);
        // Matching by id lets lists in different orders agree: the item at index 2 in other may be
        // index 0 here.
        setSelectedItem(id, nullptr);
        return true;
    }
    // Tested before the text form so that the number is taken as an index: 3 selects position 3,
    // not the item whose id is "3".
    if (const KRIntParam* integer = dynamic_cast<const KRIntParam*>(from)) {
        setSelectedItem(integer->getValue(), nullptr);
        return true;
    }
    KRStringC text;
    if (!from->getValueAsStringC(text)) {
        return false;
    }
    return setSelectedItem(text, nullptr);
}

bool KREnumParam::swapValue(KRParam* other, KRTyped* source) {
    KRParam::swapValue(other, source);
    return false;
}

bool KREnumParam::setValueAsInt(int value) {
    setSelectedItem(value, nullptr);
    return true;
}

// A value of 2.9 selects index 2, and -0.9 selects index 0.
bool KREnumParam::setValueAsFloat(float value) { return setValueAsInt(truncateToInt(value)); }

bool KREnumParam::getValueAsInt(int& out) const {
    out = m_selectedIndex;
    return true;
}

bool KREnumParam::getValueAsFloat(float& out) const {
    int index = 0;
    const bool ok = getValueAsInt(index);
    if (ok) {
        out = static_cast<float>(index);
    }
    return ok;
}

bool KREnumParam::getValueAsStringC(KRStringC& out) const {
    out = getItemIdFromIndex(m_selectedIndex);
    return true;
}

int KREnumParam::getMemoryUsed() const { return static_cast<int>(sizeof(KREnumParam)); }

bool KREnumParam::onLoadValue(KRBinaryFile& file) {
    int index = 0;
    if (!file.readInt(index)) {
        return false;
    }
    // A loaded index that differs from the current one notifies listeners and requests an
    // auto-save like any other change.
    setSelectedItem(index, nullptr);
    return true;
}

void KREnumParam::onSaveValue(KRBinaryFile& file) const { file.writeInt(m_selectedIndex); }

void KREnumParam::validate() {
    if (m_validateCallback != nullptr) {
        m_validateCallback(this);
    }
}

// ---- Selection ----------------------------------------------------------------

void KREnumParam::setSelectedItem(int index, KRTyped* source) {
    if (index == m_selectedIndex) {
        return;
    }
    // Stored before the handlers run, so they read the new index, and a handler that selects the
    // same index again stops at the test above instead of recursing.
    m_selectedIndex = index;
    KREnumValueChangedEvent event(this);
    event.setSource(source);
    onValueChanged(event);
    fireValueChangedEvent(event);
    // Comes after the handlers, so a further selection made by one of them is already in place
    // when this save is requested.
    setValue_AutoSaveStuff();
}

bool KREnumParam::setSelectedItem(const KRStringC& id, KRTyped* source) {
    const int index = findItemIndexFromId(id);
    if (index < 0) {
        return false;
    }
    setSelectedItem(index, source);
    return true;
}

void KREnumParam::selectNextItem(bool wrap) {
    // In 64 bits: a stored index may be INT_MAX, whose successor an int
    // cannot hold; stepping past the int range counts as reaching the end.
    const long long next = static_cast<long long>(m_selectedIndex) + 1;
    // With 3 items, index 2 gives next = 3 and is the end. With nothing selected, -1 gives 0,
    // which equals the size only when the list is empty.
    if (next == m_items.size() || next > INT_MAX) {
        if (wrap) {
            setSelectedItem(0, nullptr);
        }
        return;
    }
    setSelectedItem(static_cast<int>(next), nullptr);
}

void KREnumParam::selectPrevItem(bool wrap) {
    const long long previous = static_cast<long long>(m_selectedIndex) - 1;
    if (m_selectedIndex == 0 || previous < INT_MIN) {
        if (wrap) {
            // With 4 items, wrapping from 0 selects 3. With an empty list the result is -1, so
            // wrapping clears the selection.
            setSelectedItem(getNumItems() - 1, nullptr);
        }
        return;
    }
    setSelectedItem(static_cast<int>(previous), nullptr);
}

bool KREnumParam::setSelectedItemFromUserID(int userId) {
    // The position among the user ids is used directly as the item index: with user ids 10, 20,
    // 30, asking for 20 selects index 1. This holds only while the owner keeps both lists in the
    // same order.
    const long long position = m_userIds.find(userId);
    if (position < 0) {
        return false;
    }
    setSelectedItem(static_cast<int>(position), nullptr);
    return true;
}

int KREnumParam::getSelectedItemUserID() const {
    // Checked against the user ids, not the items, because their lengths may differ: with 5 items
    // and 3 user ids, index 4 answers -1.
    if (m_selectedIndex < 0 || m_selectedIndex >= m_userIds.size()) {
        return -1;
    }
    return m_userIds[m_selectedIndex];
}

// ---- Default --------------------------------------------------------------------

void KREnumParam::setDefaultSelectedItem(int index, bool alsoSelect) {
    m_defaultIndex = index;
    if (alsoSelect) {
        m_selectedIndex = index;
    }
}

void KREnumParam::setDefaultSelectedItem(const KRStringC& id, bool alsoSelect) {
    setDefaultSelectedItem(findItemIndexFromId(id), alsoSelect);
}

void KREnumParam::setDefaultSelectedItemFromUserID(int userId, bool alsoSelect) {
    const long long position = m_userIds.find(userId);
    if (position >= 0) {
        setDefaultSelectedItem(static_cast<int>(position), alsoSelect);
    }
}

KRStringC KREnumParam::getDefaultSelectedItemId() const { return getItemIdFromIndex(m_defaultIndex); }

// ---- Item list --------------------------------------------------------------------

void KREnumParam::clearItems(bool fireEvent) {
    // An id reference taken earlier from one of these items must not be used after this.
    m_items.clear();
    m_userIds.clear();
    if (fireEvent) {
        fireGlobalParamModif();
    }
}

bool KREnumParam::addItem(KRTextResource* text, KRImageResource* image, bool fireEvent) {
    // Only the selection moves; a default still at -1 then makes isAtDefaultValue() false.
    if (m_selectedIndex == -1) {
        m_selectedIndex = 0;
    }
    m_items.push_back(KREnumParamItem(text, image));
    if (fireEvent) {
        fireGlobalParamModif();
    }
    return true;
}

void KREnumParam::endAddItems() { fireGlobalParamModif(); }

void KREnumParam::setAllItems(const KRArray<KRStringC>& ids, bool initIndexes) {
    // The event is held back until the new list is complete, so listeners do not see a half-built
    // one. The user ids are emptied as well, so setAllItemsUserIDs has to be called after this
    // method, not before.
    clearItems(false);
    if (initIndexes && !ids.empty()) {
        if (m_selectedIndex == -1) {
            m_selectedIndex = 0;
        }
        // The default needs its own step here, since addItem adjusts the selection alone.
        if (m_defaultIndex == -1) {
            m_defaultIndex = 0;
        }
    }
    for (const KRStringC& id : ids) {
        KRTextResource* rsc = KRResourceServer::findTextRsc(id);
        // An id without a resource still gets an item, which keeps each item at the same position
        // as its id.
        if (rsc == nullptr) {
            rsc = new KRTextResource(id, KRStringW());
        }
        addItem(rsc, nullptr, false);
    }
    fireGlobalParamModif();
}

void KREnumParam::easySetAllItems(const KRArray<KRStringC>* ids, const KRArray<KRStringW>* texts, bool initSelection) {
    clearItems(false);
    if (initSelection && m_selectedIndex == -1) {
        m_selectedIndex = 0;
    }
    // Each new resource is held by its item alone (addItem takes the first
    // reference), so it dies with the item.
    if (texts != nullptr) {
        for (long long i = 0; i < texts->size(); ++i) {
            const KRStringW& text = (*texts)[i];
            const bool hasId = ids != nullptr && i < ids->size();
            // With texts A and B and the single id x, the items are x showing A, then B showing B.
            const KRStringC id = hasId ? (*ids)[i] : KRStringServer::toAscii(text);
            addItem(new KRTextResource(id, text), nullptr, false);
        }
    } else if (ids != nullptr) {
        for (const KRStringC& id : *ids) {
            addItem(new KRTextResource(id, KRStringServer::fromNonUnicode(id)), nullptr, false);
        }
    }
    fireGlobalParamModif();
}

void KREnumParam::setAllItemsUserIDs(const KRArray<int>& userIds) {
    // The argument may be the member itself, as returned by getAllItemsUserIDs(); there is then
    // nothing to copy.
    if (&userIds != &m_userIds) {
        m_userIds = userIds;
    }
}

int KREnumParam::findItemIndexFromId(const KRStringC& id) const {
    for (long long i = 0; i < m_items.size(); ++i) {
        // std::string equality: same length, same bytes.
        if (m_items[i].getId() == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The reference leads either to an item's id or to the shared empty id. A caller that goes on to
// trigger handlers should copy it first, because they may rebuild the list.
const KRStringC& KREnumParam::getItemIdFromIndex(int index) const {
    if (!isItemIndex(index)) {
        return KREnumParamItem::s_emptyId;
    }
    return m_items[index].getId();
}

// ---- Fires ----------------------------------------------------------------------

void KREnumParam::fireValueChangedEvent(KREnumValueChangedEvent& event) const { fireValueChangedToListeners(event); }

void KREnumParam::fireGlobalParamModifEvent(KREnumParamGlobalModifEvent& event) const {
    // The event is captured by reference, so the listeners are handed one and the same object.
    getListeners().fire([&event](KRParamListener& listener) { listener.onGlobalParamModif(event); });
}

void KREnumParam::fireGlobalParamModif() {
    // The event lives on this stack frame, so a listener must not keep a pointer to it after its
    // call returns.
    KREnumParamGlobalModifEvent event(this);
    fireGlobalParamModifEvent(event);
}
