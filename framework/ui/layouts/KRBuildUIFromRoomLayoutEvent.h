#pragma once

class KRRoomLayout;
class KRRoomLayout_Item;

// The rebuild of the UI from a room layout: the item being applied to the
// component that receives the event.
class KRBuildUIFromRoomLayoutEvent {
public:
    KRRoomLayout* layout = nullptr;
    KRRoomLayout_Item* item = nullptr;
};
