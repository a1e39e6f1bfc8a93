#include "framework/misc/KRNetworkRequest.h"

#include "framework/core/KRStringW_Qt.h"
#include "framework/params/KRStringParam.h"

#include <QByteArray>

namespace {

// Every UTF-8 byte but the unreserved characters as "%XX" (upper case).
QByteArray percentEncoded(const KRStringW& text) { return krToQString(text).toUtf8().toPercentEncoding(); }

}  // namespace

void KRNetworkRequest::addQueryItem(const char* name, const KRStringW& value) {
    queryItems.addParam(new KRStringParam(KRStringC(name), value));
}

KRStringC KRNetworkRequest::encodeItems(const KRParamPool& items) {
    QByteArray pairs;
    int index = items.startGetParams();
    while (const KRParam* item = items.getNextParam(index)) {
        KRStringW value;
        if (item->getId().empty() || !item->getValueAsStringW(value)) {
            continue;
        }
        if (!pairs.isEmpty()) {
            pairs += '&';
        }
        pairs += percentEncoded(KRStringW(item->getId())) + '=' + percentEncoded(value);
    }
    return KRStringC(pairs.constData(), static_cast<size_t>(pairs.size()));
}

KRStringW KRNetworkRequest::getUrlWithGetMethod(const KRStringW& base, const KRParamPool& items) {
    const KRStringC query = encodeItems(items);
    if (query.empty()) {
        return base;
    }
    return base + KRStringW("?") + KRStringW(query);
}
