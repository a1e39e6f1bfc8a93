#pragma once

// Common root of the listener interfaces. It carries nothing but a virtual
// destructor, so a listener can be deleted through any of its interfaces.
// Listener interfaces inherit it virtually: an object implementing several of
// them holds one KRListener part.
class KRListener {
public:
    KRListener() = default;
    KRListener(const KRListener&) = default;
    KRListener& operator=(const KRListener&) = default;
    virtual ~KRListener();
};
