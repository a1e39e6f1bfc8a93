#pragma once

class KRRoomLayout;

// The walk that fills a room layout from the live UI: each component asked
// may add items to the layout and sets storeChildren to have its children
// asked too (the flag is cleared before each component is asked).
class KRStoreRoomLayoutEvent {
public:
    KRRoomLayout* layout = nullptr;
    bool storeChildren = false;
};
