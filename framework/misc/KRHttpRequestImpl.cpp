#include "framework/misc/KRHttpRequestImpl.h"

#include "framework/core/KRStringW_Qt.h"
#include "framework/misc/KRNetworkReply.h"
#include "framework/misc/KRNetworkRequest.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

const char* const KRHttpRequestImpl::s_replyTooLargeText = "Reply too large";

namespace {

QNetworkAccessManager* s_qnam = nullptr;

bool isAllowedUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

}  // namespace

// One request's link between the platform reply and the caller's record:
// it gathers the body (up to the cap), reports at most one error and
// finishes the record once. Deleted by the event loop after the finish.
class KRHttpRequestImpl_Slots : public QObject {
    Q_OBJECT

public:
    KRHttpRequestImpl_Slots(KRNetworkReply* record, long long cap) : m_record(record), m_cap(cap) {}

    // A request that never went out: error and finish from the event loop.
    void refuse(const QString& reason) {
        reportError(QNetworkReply::ProtocolUnknownError, reason);
        finish(nullptr);
    }

public slots:
    void httpFinished() {
        QNetworkReply* reply = qobject_cast<QNetworkReply*>(sender());
        if (reply == nullptr) {
            return;
        }
        if (!m_overCap) {
            takeBytes(reply);
        }
        if (!m_errorReported && reply->error() != QNetworkReply::NoError) {
            m_errorText = reply->errorString();
        }
        finish(reply);
        reply->deleteLater();
    }
    void httpReadyRead() {
        QNetworkReply* reply = qobject_cast<QNetworkReply*>(sender());
        if (reply != nullptr && !m_overCap && !takeBytes(reply)) {
            reportError(KRHttpRequestImpl::s_replyTooLargeError,
                        QString::fromLatin1(KRHttpRequestImpl::s_replyTooLargeText));
            reply->abort();
        }
    }
    void httpDownloadProgress(qint64, qint64) {}
    void httpError(QNetworkReply::NetworkError code) {
        QNetworkReply* reply = qobject_cast<QNetworkReply*>(sender());
        if (reply == nullptr || m_overCap) {
            return;
        }
        // The body of an error reply (a server's error page) is added to
        // what came before, not put in its place.
        takeBytes(reply);
        reportError(code, reply->errorString());
    }
    void qreplyDestroyed(QObject*) {}

private:
    // False once the body would pass the cap (what fits is kept).
    bool takeBytes(QNetworkReply* reply) {
        const QByteArray bytes = reply->readAll();
        if (m_body.size() + bytes.size() > m_cap) {
            m_body.append(bytes.left(static_cast<int>(m_cap - m_body.size())));
            m_overCap = true;
            return false;
        }
        m_body.append(bytes);
        return true;
    }

    void storeBody() {
        m_record->readAll = KRStringC(m_body.constData(), static_cast<size_t>(m_body.size()));
        m_record->errorString = krFromQString(m_errorText);
    }

    void reportError(int code, const QString& text) {
        if (m_record == nullptr || m_errorReported) {
            return;
        }
        m_errorReported = true;
        m_errorText = text;
        storeBody();
        m_record->onHttpError(code);
    }

    void finish(QNetworkReply* reply) {
        if (m_record != nullptr) {
            storeBody();
            m_record->platformReply = reply;
            m_record->onHttpFinished();
            delete m_record;
        }
        m_record = nullptr;
        deleteLater();
    }

    KRNetworkReply* m_record;
    long long m_cap;
    QByteArray m_body;
    QString m_errorText;
    bool m_errorReported = false;
    bool m_overCap = false;
};

bool KRHttpRequestImpl::doHttpRequest(KRNetworkReply* reply, KRNetworkRequest& request) {
    if (s_qnam == nullptr) {
        s_qnam = new QNetworkAccessManager();
    }
    const long long cap = request.maxReplySize > 0 ? request.maxReplySize : 0;
    auto* link = new KRHttpRequestImpl_Slots(reply, cap);
    const QUrl url(krToQString(request.url), QUrl::StrictMode);
    if (!isAllowedUrl(url)) {
        const QString reason = QStringLiteral("Refused URL (only http and https): ") + krToQString(request.url);
        QTimer::singleShot(0, link, [link, reason] { link->refuse(reason); });
        return true;
    }
    QNetworkRequest platformRequest(url);
    if (request.transferTimeout > 0) {
        platformRequest.setTransferTimeout(request.transferTimeout);
    }
    QNetworkReply* platformReply = nullptr;
    if (request.method == 1) {
        platformReply = s_qnam->get(platformRequest);
    } else {
        platformRequest.setHeader(QNetworkRequest::ContentTypeHeader,
                                  QStringLiteral("application/x-www-form-urlencoded"));
        const KRStringC body = KRNetworkRequest::encodeItems(request.queryItems);
        platformReply = s_qnam->post(platformRequest, QByteArray(body.data(), static_cast<int>(body.size())));
    }
    QObject::connect(platformReply, &QNetworkReply::finished, link, &KRHttpRequestImpl_Slots::httpFinished);
    QObject::connect(platformReply, &QNetworkReply::readyRead, link, &KRHttpRequestImpl_Slots::httpReadyRead);
    QObject::connect(platformReply, &QNetworkReply::errorOccurred, link, &KRHttpRequestImpl_Slots::httpError);
    QObject::connect(platformReply, &QNetworkReply::downloadProgress, link,
                     &KRHttpRequestImpl_Slots::httpDownloadProgress);
    QObject::connect(platformReply, &QObject::destroyed, link, &KRHttpRequestImpl_Slots::qreplyDestroyed);
    return true;
}

#include "KRHttpRequestImpl.moc"
