#pragma once

#include "framework/app/KRListener.h"

class KRSODeletedEvent;
class KRSOContentChangedEvent;

// What a scene object tells the parties that follow it: its destruction and
// changes of its content. The handlers do nothing by default.
class KRSOListener : public virtual KRListener {
public:
    virtual void onSODeleted(KRSODeletedEvent& event);
    virtual void onSOContentChanged(KRSOContentChangedEvent& event);
};
