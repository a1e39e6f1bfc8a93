#pragma once

class KRNetworkReply;
class KRNetworkRequest;

// The desktop program's HTTP service over Qt's network access manager.
// doHttpRequest sends the request and returns at once; the outcome reaches
// the reply record from the main event loop (see KRNetworkReply). Only
// absolute http and https URLs with a host, parsed strictly, go out; any
// other fails through the hooks like a network error (code 301, protocol
// unknown). TLS certificates are verified as the platform does. Main thread
// only.
class KRHttpRequestImpl {
public:
    // Takes the reply record (heap, deleted after its onHttpFinished); the
    // request may go as soon as this returns. Always true.
    static bool doHttpRequest(KRNetworkReply* reply, KRNetworkRequest& request);
    // The error code and text of a reply body over the request's cap.
    static constexpr int s_replyTooLargeError = 299;
    static const char* const s_replyTooLargeText;
};
