#include "framework/ui/KRMessageBox.h"

#include "framework/core/KRStringServer.h"
#include "framework/core/KRStringW_Qt.h"

#include <QMessageBox>

static_assert(int(KRMessageBox::Yes) == int(QMessageBox::Yes) && int(KRMessageBox::No) == int(QMessageBox::No),
              "the framework's button codes are the platform's");

namespace {

KRMessageBox::Shower& installedShower() {
    static KRMessageBox::Shower shower;
    return shower;
}

int showWithQt(const KRMessageBox::Request& request) {
    QMessageBox box;
    box.setWindowTitle(krToQString(request.title));
    box.setText(krToQString(request.text));
    if (request.buttons > 0) {
        box.setStandardButtons(QMessageBox::StandardButtons(request.buttons));
    }
    if (request.icon > 0) {
        box.setIcon(static_cast<QMessageBox::Icon>(request.icon));
    }
    if (request.textFormat > 0) {
        box.setTextFormat(static_cast<Qt::TextFormat>(request.textFormat));
    }
    if (request.stayOnTop) {
        box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    }
    return box.exec();
}

int show(const KRMessageBox::Request& request) {
    const KRMessageBox::Shower& shower = installedShower();
    return shower ? shower(request) : showWithQt(request);
}

}  // namespace

int KRMessageBox::messageBox(const KRStringW& title, const KRStringW& text) {
    Request request;
    request.title = title;
    request.text = text;
    return show(request);
}

int KRMessageBox::messageBox(const KRStringC& title, const KRStringC& text) {
    return messageBox(KRStringServer::fromNonUnicode(title), KRStringServer::fromNonUnicode(text));
}

int KRMessageBox::messageBox(const KRStringW& title, const KRStringW& text, int buttons, int icon, int textFormat) {
    Request request;
    request.title = title;
    request.text = text;
    request.buttons = buttons;
    request.icon = icon;
    request.textFormat = textFormat;
    request.stayOnTop = true;
    return show(request);
}

KRMessageBox::Shower KRMessageBox::setShower(Shower shower) {
    Shower previous = installedShower();
    installedShower() = std::move(shower);
    return previous;
}
