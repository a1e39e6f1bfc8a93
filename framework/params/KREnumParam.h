#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"
#include "framework/params/KREnumParamEvents.h"
#include "framework/params/KREnumParamItem.h"
#include "framework/params/KRParamWithTextRsc.h"

// A parameter whose value is one choice out of an ordered list of items.
//
// The value is the index of the selected item; a second index names the
// default item. Items are identified by their id (the id of their text or
// image resource); optional user ids, parallel to the items, let owners
// select by numbers of their own. Besides the value-changed event
// (KREnumValueChangedEvent, no previous index), the parameter fires a
// KREnumParamGlobalModifEvent whenever its item list is rebuilt.
//
// No operation confines either index to the item list: any integer may be
// stored (an index loaded from an older file, an index that a rebuild left
// past the new end). Every reader that turns an index into an item checks the
// range and answers an empty id or -1 for an index outside it.
//
// The text form of the value (getValueAsStringC, copies between
// enumerations) is the selected item's id, never the display text.
//
// Id lookups compare by length and bytes (case-sensitive, no trimming) and
// take the first matching item; an item without resources has the empty id.
class KREnumParam : public virtual KRParamWithTextRsc {
    KR_TYPED_DECLARE();

    // Called by validate() with the parameter.
    typedef void (*ValidateCallback)(KREnumParam* param);

    // No id, no items, both indexes -1, widget style 0, orientation 1, no
    // callback.
    KREnumParam();
    explicit KREnumParam(const KRStringC& id);
    // The selection given; the default stays -1.
    KREnumParam(const KRStringC& id, int selectedIndex);
    // The whole parameter part (id, help, listeners without emptied slots,
    // flags, label) and every own field: the items share their resources
    // (one more reference each), user ids, indexes, widget integers, callback.
    KREnumParam(const KREnumParam& other) = default;
    // Releases the user ids, then the items' resources.
    ~KREnumParam() override;

    // ---- Value interface overrides ----------------------------------------

    // The selection equals the default (two -1 included).
    bool isAtDefaultValue() const override;
    // Selects the default index, no source.
    void setWithDefaultValue() override;
    // By the kind of from (the source argument is not passed on: the change
    // has no source):
    // - an enumeration: selects the item whose id is the id of from's selected
    //   item (the empty id when from's index is outside its list); true,
    //   also when no item has that id (the selection is then kept);
    // - an integer parameter: selects its value; true;
    // - any other parameter: selects by its text form as an item id; false,
    //   unchanged, when it has no text form or no item has that id.
    // False for a null from.
    bool copyValue(const KRParam* from, KRTyped* source) override;
    // The exchange of KRParam::swapValue (by item id between enumerations),
    // then false: callers that consume the triggering event on success leave
    // it unconsumed for an enumeration.
    bool swapValue(KRParam* other, KRTyped* source) override;
    // Selects the index, no source, no range check; true.
    bool setValueAsInt(int value) override;
    // setValueAsInt of the value truncated toward zero (NaN gives 0, values
    // beyond the int range the nearest int bound).
    bool setValueAsFloat(float value) override;
    // The selected index; true.
    bool getValueAsInt(int& out) const override;
    // The selected index as a float; true.
    bool getValueAsFloat(float& out) const override;
    // The selected item's id, empty when the index is outside the list; true.
    bool getValueAsStringC(KRStringC& out) const override;
    // The object's own size; items, resources and user ids are not counted.
    int getMemoryUsed() const override;
    // Reads a 32-bit int written by onSaveValue and selects it (no source,
    // no range check). When it cannot be read (no open file, fewer than 4
    // bytes left) the selection is kept and the answer is false.
    bool onLoadValue(KRBinaryFile& file) override;
    // Writes the selected index alone as a 32-bit int.
    void onSaveValue(KRBinaryFile& file) const override;
    // Calls the validate callback with this parameter when one is set.
    void validate() override;

    // ---- Selection ----------------------------------------------------------

    // Selects the index as given (no range check). When it differs from the
    // selection: stores it, runs onValueChanged, fires a
    // KREnumValueChangedEvent with the source and requests an auto-save.
    // Every change of the selection that notifies goes through here.
    virtual void setSelectedItem(int index, KRTyped* source);
    // Selects the first item with that id, with the source: true when one
    // exists (also when it was already selected); false, unchanged, when none
    // has it.
    virtual bool setSelectedItem(const KRStringC& id, KRTyped* source);
    // The next item; on the last one, item 0 when wrap is true, nothing
    // otherwise. With an empty list and nothing selected, wrap selects 0.
    void selectNextItem(bool wrap);
    // The previous item; on item 0, the last one when wrap is true, nothing
    // otherwise.
    void selectPrevItem(bool wrap);
    // Selects the first position of the user id, no source: true; false,
    // unchanged, when the id is not among the user ids.
    bool setSelectedItemFromUserID(int userId);
    // The user id at the selected index; -1 when the index is outside the
    // user ids.
    int getSelectedItemUserID() const;
    int getSelectedItemIndex() const { return m_selectedIndex; }

    // ---- Default ------------------------------------------------------------
    // The default setters store directly: no event, no auto-save request,
    // also when alsoSelect changes the selection.

    void setDefaultSelectedItem(int index, bool alsoSelect);
    // The first item with that id, -1 when none (then also stored in the
    // selection with alsoSelect).
    void setDefaultSelectedItem(const KRStringC& id, bool alsoSelect);
    // The first position of the user id; nothing changes when it is absent.
    void setDefaultSelectedItemFromUserID(int userId, bool alsoSelect);
    int getDefaultSelectedItemIndex() const { return m_defaultIndex; }
    // The default item's id; empty when the default is outside the list.
    KRStringC getDefaultSelectedItemId() const;

    // ---- Item list ----------------------------------------------------------

    // Releases every item and empties the user ids; the indexes are kept.
    // With fireEvent, fires the global modification event.
    void clearItems(bool fireEvent);
    // Appends an item holding the two resources (either may be null); a
    // selection of -1 becomes 0 silently. With fireEvent, fires the global
    // modification event. Always true.
    bool addItem(KRTextResource* text, KRImageResource* image, bool fireEvent);
    // Fires the global modification event: closes a series of addItem calls
    // made without it.
    void endAddItems();
    // Replaces the items by one item per id, in order: the resource server's
    // text resource with that id when it has one (shared), otherwise a new
    // one with that id and an empty text (owned by the item). With
    // initIndexes and a non-empty list, indexes of -1 become 0; a selection of
    // -1 becomes 0 at the first item anyway. The indexes are otherwise kept
    // and no value-changed event fires. Fires the global modification event
    // once, also for an empty list.
    void setAllItems(const KRArray<KRStringC>& ids, bool initIndexes);
    // Replaces the items by new text resources owned by the items (never
    // entered into the resource server), from ids and/or texts (either may
    // be null):
    // - both: one item per text, with the id at the same position; a text
    //   past the end of the ids takes the text's UTF-8 form as its id, and ids
    //   past the end of the texts are not used;
    // - ids only: each id, with the id decoded from UTF-8 as its text;
    // - texts only: each text, with its UTF-8 form as its id;
    // - neither: no item.
    // With initSelection a selection of -1 becomes 0 (also for no item); the
    // default is never touched. Fires the global modification event once.
    void easySetAllItems(const KRArray<KRStringC>* ids, const KRArray<KRStringW>* texts, bool initSelection);
    // Replaces the user ids by a copy; their length is not tied to the item
    // count. No event.
    void setAllItemsUserIDs(const KRArray<int>& userIds);
    const KRArray<int>& getAllItemsUserIDs() const { return m_userIds; }

    int getNumItems() const { return static_cast<int>(m_items.size()); }
    const KRArray<KREnumParamItem>& getItems() const { return m_items; }
    // The index of the first item with that id; -1 when none.
    int findItemIndexFromId(const KRStringC& id) const;
    // The id of the item at index; an empty id outside the list.
    const KRStringC& getItemIdFromIndex(int index) const;

    // ---- Display and validation -------------------------------------------

    // How a widget lays the items out; the parameter never reads them.
    int getWidgetStyle() const { return m_widgetStyle; }
    void setWidgetStyle(int style) { m_widgetStyle = style; }
    int getWidgetOrientation() const { return m_widgetOrientation; }
    void setWidgetOrientation(int orientation) { m_widgetOrientation = orientation; }
    ValidateCallback getValidateCallback() const { return m_validateCallback; }
    void setValidateCallback(ValidateCallback callback) { m_validateCallback = callback; }

    // ---- Fires (the firing rule) ------------------------------------------

    void fireValueChangedEvent(KREnumValueChangedEvent& event) const;
    // To each listener's onGlobalParamModif.
    void fireGlobalParamModifEvent(KREnumParamGlobalModifEvent& event) const;

private:
    bool isItemIndex(long long index) const { return index >= 0 && index < m_items.size(); }
    void fireGlobalParamModif();

    KRArray<KREnumParamItem> m_items;
    KRArray<int> m_userIds;
    int m_selectedIndex = -1;
    int m_defaultIndex = -1;
    int m_widgetStyle = 0;
    int m_widgetOrientation = 1;
    ValidateCallback m_validateCallback = nullptr;
};
