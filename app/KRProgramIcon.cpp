/*
 * Loads the picture named by s_fileName from the images folder and makes it the default window
 * icon of the running application.
 */
#include "app/KRProgramIcon.h"

#include "framework/core/KRDiskServer.h"
#include "framework/core/KRLogServer.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QString>

const char* const KRProgramIcon::s_fileName = "loftanview-icon.png";

bool KRProgramIcon::install(const KRStringW& imagesFolder) {
    // A QPixmap needs a QGuiApplication, so this test precedes the loading; the cast is null for a
    // plain QCoreApplication too.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr || imagesFolder.empty()) {
        return false;
    }
    const KRStringW path = KRDiskServer::concatPathAndFileName(imagesFolder, KRStringC(s_fileName));
    const QPixmap picture(QString::fromUtf8(path.toUtf8().c_str()));
    if (picture.isNull()) {
        KRLogServer::userLog("The program's icon cannot be read: '%s'", path.toUtf8().c_str());
        return false;
    }
    QGuiApplication::setWindowIcon(QIcon(picture));
    return true;
}
