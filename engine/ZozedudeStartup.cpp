/*
 * Brings up and takes down the process-wide state a run stands on. The first stage starts the
 * clock and the logs, the second creates and initializes the application object, and the release
 * ends with the log server.
 */
#include "engine/ZozedudeStartup.h"

#include "engine/ZozedudeApp.h"
#include "engine/ZozedudeFbxFileRun.h"
#include "engine/Zozedude_StaticData.h"
#include "framework/core/KRDiskServer.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRProcessServer.h"
#include "framework/core/KRTimeServer.h"

#include <memory>

namespace {

std::unique_ptr<ZozedudeApp>& appSlot() {
    static std::unique_ptr<ZozedudeApp> app;
    return app;
}

void initLogServer() {
    KRLogServer::enableLogInWindow(false);
    KRLogServer::enableLogInFile(false);
    KRLogServer::init(KRLogServer::isLogInWindowEnabled());
}

}  // namespace

namespace Zozedude {

void doInit_PreSettingsLoading() {
    KRTimeServer::InitTimeServer();
    // Must come before the user log is set up, whose path is built from this folder.
    s_staticDatas.processFolder = KRProcessServer::getCurrentProcessFolder();
    initLogServer();
    KRLogServer::enableUserLog(s_staticDatas.userLogFlags != 0);
    KRLogServer::setUserLogFile(
        KRDiskServer::concatPathAndFileName(s_staticDatas.processFolder, KRStringW(L"_UserLog_Remesher.txt")), true,
        true);
    s_staticDatas.libraryMode = false;
}

void doInit_PostSettingsLoading(int argc, char** argv) {
    appSlot() = std::make_unique<ZozedudeApp>();
    if (argc > 0) {
        appSlot()->setAppArgs(argc, argv);
    }
    appSlot()->initApp();
}

void doReleaseApp() {
    // Without an application object the remaining state is still released. During releaseApp the
    // slot is still filled, so getApp keeps answering until the reset.
    if (appSlot()) {
        appSlot()->releaseApp();
        appSlot().reset();
    }
    ZozedudeFbxFileRun::release();
    s_staticDatas.release();
    KRLogServer::uninit();
}

ZozedudeApp* getApp() { return appSlot().get(); }

}  // namespace Zozedude
