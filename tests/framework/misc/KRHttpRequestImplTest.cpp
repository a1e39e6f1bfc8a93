/*
 * Sends real HTTP requests to a server inside the same process and checks what the reply object is
 * told. A test prepares the server's answer, fills a request and calls run, which starts the
 * request and turns the event loop until the finish hook has been called. The recording reply
 * copies its state into an Outcome, which remains readable after the reply is done. Client and
 * server share one thread, so neither makes progress unless the loop runs.
 */
#include "framework/misc/KRHttpRequestImpl.h"

#include "framework/misc/KRNetworkReply.h"
#include "framework/misc/KRNetworkRequest.h"
#include "framework/params/KRStringParam.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

void ensureCoreApplication() {
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    // QCoreApplication keeps references to argc and argv for its whole life, so they must be
    // static. The application itself is never deleted, as later tests go on using it.
    static int argc = 1;
    static char name[] = "test_framework_misc";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application = new QCoreApplication(argc, argv);
    (void)application;
}

// A one-request-at-a-time HTTP server on 127.0.0.1: it reads a request
// (headers and Content-Length body), keeps it, and answers with what the
// test set (nothing at all for a silent server).
class LocalServer : public QObject {
public:
    LocalServer() {
        // Port 0 lets the system pick a free port, which url() then reads back, so parallel runs
        // do not collide.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    }
    QString url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QString::fromLatin1(path));
    }
    // Sent as raw bytes, so it must include the status line and headers, as httpAnswer builds
    // them.
    QByteArray answer;
    bool silent = false;
    // Stays empty until a complete request has arrived, which lets a test prove that nothing was
    // sent.
    QByteArray lastRequest;

private:
    void accept() {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            // Each connection collects into its own buffer, which is deleted when its socket is
            // destroyed.
            auto* received = new QByteArray();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
                received->append(socket->readAll());
                // A request may arrive in several pieces; nothing is recorded or answered before
                // the last one.
                if (!complete(*received)) {
                    return;
                }
                lastRequest = *received;
                if (!silent) {
                    socket->write(answer);
                    // Closes only after the pending bytes are written, so the answer is not cut
                    // short.
                    socket->disconnectFromHost();
                }
            });
            QObject::connect(socket, &QObject::destroyed, [received] { delete received; });
        }
    }
    static bool complete(const QByteArray& request) {
        const int end = request.indexOf("\r\n\r\n");
        if (end < 0) {
            return false;
        }
        const int lengthAt = request.toLower().indexOf("content-length:");
        // Without a length header before the blank line there is no body to wait for. A match
        // after the blank line is body text and does not count.
        if (lengthAt < 0 || lengthAt > end) {
            return true;
        }
        const int lineEnd = request.indexOf("\r\n", lengthAt);
        // 15 is the length of \"content-length:\". The position found in the lower-case copy also
        // fits the original, as both have the same length.
        const int length = request.mid(lengthAt + 15, lineEnd - lengthAt - 15).trimmed().toInt();
        // The 4 covers the blank line's own bytes: with the header end at 100 and a length of 16,
        // the request is complete at 120 bytes.
        return request.size() >= end + 4 + length;
    }
    QTcpServer m_server;
};

// The length is taken from the body, so the client can tell a full reply from a broken one.
QByteArray httpAnswer(const char* status, const QByteArray& body) {
    return QByteArray("HTTP/1.1 ") + status +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

struct Outcome {
    std::vector<std::string> calls;
    std::string body;
    std::string error;
    bool finished = false;
    bool hadPlatformReply = false;
};

class RecordingReply : public KRNetworkReply {
public:
    // Holds only a reference, so the Outcome must stay alive until the last hook has run.
    explicit RecordingReply(Outcome& outcome) : m_outcome(outcome) {}
    void onHttpError(int code) override {
        m_outcome.calls.push_back("error " + std::to_string(code));
        m_outcome.body = readAll;
    }
    void onHttpFinished() override {
        m_outcome.calls.push_back("finished");
        // Overwrites the body noted by an earlier error hook, so the tests see the final state.
        m_outcome.body = readAll;
        m_outcome.error = errorString.toUtf8();
        m_outcome.hadPlatformReply = platformReply != nullptr;
        m_outcome.finished = true;
    }

private:
    Outcome& m_outcome;
};

// The application exists before the fixture's server: its sockets need the
// application's event dispatcher.
struct WithCoreApplication {
    WithCoreApplication() { ensureCoreApplication(); }
};

// Base classes are constructed before members, which is what puts the application ahead of the
// server.
class KRHttpRequestImplTest : public ::testing::Test, private WithCoreApplication {
protected:
    // Sends the request and runs the event loop until the record finished,
    // at most ten seconds.
    Outcome run(KRNetworkRequest& request) {
        Outcome outcome;
        EXPECT_TRUE(KRHttpRequestImpl::doHttpRequest(new RecordingReply(outcome), request));
        // Hooks must come from the event loop, never from inside the call, so a caller can finish
        // its own set-up first. This holds for rejected requests too.
        EXPECT_TRUE(outcome.calls.empty()) << "a hook ran inside doHttpRequest";
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(10000);
        QTimer poll;
        // The hooks only set a flag and cannot stop the loop themselves, so a short timer watches
        // it.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (outcome.finished) {
                loop.quit();
            }
        });
        poll.start(5);
        loop.exec();
        EXPECT_TRUE(outcome.finished) << "no finish within the time limit";
        // Lets the deferred deletions of the platform objects run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return outcome;
    }

    LocalServer server;
};

TEST(KRNetworkRequestTest, TheQueryStringEncodesNamesAndValuesAndSkipsNamelessItems) {
    KRParamPool empty;
    // Without items the address comes back unchanged, with no trailing question mark.
    EXPECT_EQ(KRNetworkRequest::getUrlWithGetMethod(KRStringW("host/path"), empty).toUtf8(), "host/path");

    KRNetworkRequest request;
    request.addQueryItem("a", KRStringW("x y"));
    request.addQueryItem("", KRStringW("dropped"));
    request.addQueryItem("b", KRStringW(u8"\u00e9"));
    request.addQueryItem("c&d", KRStringW("1=2+3/?#"));
    // A space becomes %20, not a plus sign, and the accented letter is encoded as its two UTF-8
    // bytes, C3 A9. Separators inside names and values are escaped too, so they cannot split an
    // item.
    EXPECT_EQ(KRNetworkRequest::getUrlWithGetMethod(KRStringW("host/path"), request.queryItems).toUtf8(),
              "host/path?a=x%20y&b=%C3%A9&c%26d=1%3D2%2B3%2F%3F%23");
    EXPECT_EQ(KRNetworkRequest::getUrlWithGetMethod(KRStringW("host/p?q=1"), request.queryItems).toUtf8().substr(0, 14),
              "host/p?q=1?a=x");
}

TEST_F(KRHttpRequestImplTest, AGetDeliversTheBodyAndOnlyFinishes) {
    server.answer = httpAnswer("200 OK", "hello");
    KRNetworkRequest request;
    request.method = 1;
    request.addQueryItem("id", KRStringW("7 8"));
    // For a GET the caller puts the items into the address itself. The request line checked below
    // holds them just once, so sending does not append them again.
    request.url =
        KRNetworkRequest::getUrlWithGetMethod(KRStringW(server.url("/news").toUtf8().constData()), request.queryItems);
    const Outcome outcome = run(request);
    EXPECT_EQ(outcome.calls, std::vector<std::string>{"finished"});
    EXPECT_EQ(outcome.body, "hello");
    EXPECT_EQ(outcome.error, "");
    EXPECT_TRUE(outcome.hadPlatformReply);
    EXPECT_TRUE(server.lastRequest.startsWith("GET /news?id=7%208 HTTP/1.1\r\n")) << server.lastRequest.constData();
}

TEST_F(KRHttpRequestImplTest, AnyOtherMethodPostsTheEncodedForm) {
    server.answer = httpAnswer("200 OK", "ok");
    // Method 1 is the GET; 0 and 2 stand for the other values, which must both post.
    for (int method : {0, 2}) {
        KRNetworkRequest request;
        request.method = method;
        request.url = KRStringW(server.url("/form").toUtf8().constData());
        request.addQueryItem("a", KRStringW("x y"));
        request.addQueryItem("b", KRStringW(u8"\u00e9&"));
        const Outcome outcome = run(request);
        EXPECT_EQ(outcome.calls, std::vector<std::string>{"finished"});
        EXPECT_TRUE(server.lastRequest.startsWith("POST /form HTTP/1.1\r\n"));
        EXPECT_TRUE(server.lastRequest.contains("Content-Type: application/x-www-form-urlencoded\r\n"));
        // The items travel in the body, in the same encoding as a query string, and the address
        // stays plain.
        EXPECT_TRUE(server.lastRequest.endsWith("\r\n\r\na=x%20y&b=%C3%A9%26")) << server.lastRequest.constData();
    }
    KRNetworkRequest emptyForm;
    emptyForm.url = KRStringW(server.url("/form").toUtf8().constData());
    run(emptyForm);
    // A form without items still states its length, as zero.
    EXPECT_TRUE(server.lastRequest.contains("Content-Length: 0\r\n")) << server.lastRequest.constData();
}

TEST_F(KRHttpRequestImplTest, AnErrorReplyReportsOnceThenFinishesWithItsWholeBody) {
    server.answer = httpAnswer("404 Not Found", "no such page");
    KRNetworkRequest request;
    request.method = 1;
    request.url = KRStringW(server.url("/missing").toUtf8().constData());
    const Outcome outcome = run(request);
    // The code passed to the hook is Qt's own error number, not the HTTP status 404. The body of
    // the error page is still delivered.
    EXPECT_EQ(outcome.calls,
              (std::vector<std::string>{"error " + std::to_string(QNetworkReply::ContentNotFoundError), "finished"}));
    EXPECT_EQ(outcome.body, "no such page");
    EXPECT_FALSE(outcome.error.empty());
}

TEST_F(KRHttpRequestImplTest, AStalledServerTimesOut) {
    server.silent = true;
    KRNetworkRequest request;
    request.method = 1;
    request.transferTimeout = 200;
    request.url = KRStringW(server.url("/slow").toUtf8().constData());
    const Outcome outcome = run(request);
    ASSERT_EQ(outcome.calls.size(), 2u);
    // Only the start of the text is compared, so the test does not depend on which error code a
    // timeout gives.
    EXPECT_EQ(outcome.calls[0].substr(0, 6), "error ");
    EXPECT_EQ(outcome.calls[1], "finished");
}

TEST_F(KRHttpRequestImplTest, AReplyOverTheCapIsCutAndReportedOnce) {
    server.answer = httpAnswer("200 OK", QByteArray(200000, 'x'));
    KRNetworkRequest request;
    request.method = 1;
    request.maxReplySize = 1000;
    request.url = KRStringW(server.url("/big").toUtf8().constData());
    const Outcome outcome = run(request);
    // The cap is counted in bytes of the body: of 200000 only the first 1000 are kept. The error
    // is reported one time, however much data was still to come, and the finish hook follows as
    // usual.
    EXPECT_EQ(outcome.calls, (std::vector<std::string>{
                                 "error " + std::to_string(KRHttpRequestImpl::s_replyTooLargeError), "finished"}));
    EXPECT_EQ(outcome.body, std::string(1000, 'x'));
    EXPECT_EQ(outcome.error, KRHttpRequestImpl::s_replyTooLargeText);
}

TEST_F(KRHttpRequestImplTest, OnlyWebUrlsGoOutAndTheOthersFailFromTheEventLoop) {
    // Covers other schemes, a web address without a host and text without a scheme. Each is
    // accepted by the call itself and fails later through the hooks.
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "http://", "not a url", "data:text/plain,hi"}) {
        KRNetworkRequest request;
        request.method = 1;
        request.url = KRStringW(url);
        const Outcome outcome = run(request);
        EXPECT_EQ(outcome.calls, (std::vector<std::string>{
                                     "error " + std::to_string(QNetworkReply::ProtocolUnknownError), "finished"}))
            << url;
        EXPECT_EQ(outcome.body, "") << url;
        // No platform reply exists for these, so a hook must not assume that the pointer is set.
        EXPECT_FALSE(outcome.hadPlatformReply);
    }
    EXPECT_TRUE(server.lastRequest.isEmpty());
}

}  // namespace
