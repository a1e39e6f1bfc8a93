#pragma once

#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"

class QNetworkReply;

// What an HTTP request answers, and the hooks that tell its owner. Made on
// the heap by the caller and handed to KRHttpRequestImpl::doHttpRequest,
// which deletes it right after onHttpFinished. Its hooks run from the main
// event loop, never inside doHttpRequest: zero or one onHttpError, then
// exactly one onHttpFinished.
class KRNetworkReply {
public:
    KRNetworkReply() = default;
    KRNetworkReply(const KRNetworkReply&) = delete;
    KRNetworkReply& operator=(const KRNetworkReply&) = delete;
    virtual ~KRNetworkReply() = default;

    // Never called: kept for the records that override them.
    virtual void onHttpReadyRead() {}
    virtual void onHttpDownloadProgress(long long, long long) {}
    // The request is over; readAll holds the whole body received (also at
    // an error) and errorString the error text (empty without one).
    virtual void onHttpFinished() {}
    // The request failed (Qt's QNetworkReply::NetworkError numbering);
    // readAll holds the body received so far.
    virtual void onHttpError(int) {}

    KRStringC& getReadAll() { return readAll; }
    KRStringW& getErrorString() { return errorString; }

    KRStringC readAll;
    KRStringW errorString;
    // Set just before onHttpFinished, valid only during that call; null for
    // a request refused before it went out.
    QNetworkReply* platformReply = nullptr;
};
