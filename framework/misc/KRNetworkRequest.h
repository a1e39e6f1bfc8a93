#pragma once

#include "framework/core/KRStringW.h"
#include "framework/params/KRParamPool.h"

// What an HTTP request sends: the URL, the form or query items (one string
// parameter per item: its id is the name, its value the value, in the
// pool's order) and the method (1 GET, anything else a form POST). A GET
// sends the URL as it is: build its query with getUrlWithGetMethod.
//
// The limits keep a slow or hostile server from holding the program: the
// transfer time-out ends a request that stalls that long, and a reply body
// larger than the cap is cut off and reported as an error.
class KRNetworkRequest {
public:
    KRNetworkRequest() = default;
    KRNetworkRequest(const KRNetworkRequest&) = delete;
    KRNetworkRequest& operator=(const KRNetworkRequest&) = delete;

    // Appends an item.
    void addQueryItem(const char* name, const KRStringW& value);

    // base, then "?" and "&"-separated name=value pairs of the items whose
    // name is not empty and whose value reads as text; names and values
    // percent-encoded (every UTF-8 byte but A-Z, a-z, 0-9, "-", ".", "_"
    // and "~" as "%XX"). The base is not inspected: one that holds a query
    // already still gets "?". An empty pool gives base unchanged.
    static KRStringW getUrlWithGetMethod(const KRStringW& base, const KRParamPool& items);
    // The same pairs without the base and the "?": a POST's body.
    static KRStringC encodeItems(const KRParamPool& items);

    KRStringW url;
    KRParamPool queryItems;
    int method = 0;
    // Kept for callers; the request never blocks the thread that sends it.
    bool waitForReadyRead = false;
    int waitTimeout = -1;
    // Milliseconds without progress after which the request fails; 0 for
    // the platform's default (none).
    int transferTimeout = 30000;
    // Bytes of reply body at most; a larger reply fails.
    long long maxReplySize = 16LL * 1024 * 1024;
};
