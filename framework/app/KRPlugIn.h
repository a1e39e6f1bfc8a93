#pragma once

#include <cstdint>

// The code of a message sent to every plug-in: the application sends its
// initialisation-step codes (_KRAppInitStep values).
typedef std::uint32_t KRPlugInMessageType;

// The interface object of one plug-in, as the plug-in manager sees it: the
// manager hands it the application's messages and does not own it.
class KRPlugIn {
public:
    KRPlugIn() = default;
    KRPlugIn(const KRPlugIn&) = default;
    KRPlugIn& operator=(const KRPlugIn&) = default;

    // Receives one message; the plug-in decides what to do with it.
    virtual void onPlugInMessage(KRPlugInMessageType message) = 0;
    virtual ~KRPlugIn() = default;
};
