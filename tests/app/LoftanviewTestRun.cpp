#include "LoftanviewTestRun.h"

#include "app/LoftanviewApp.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandMgr.h"

#include <QObject>
#include <QTimer>

#include <string>

int runLoftanviewOnce(const char* host, const std::function<void()>& during, bool& timedOut) {
    char program[] = "loftanview";
    char option[] = "-hostApp";
    std::string hostName(host);
    char* argv[] = {program, option, hostName.data(), nullptr};
    QObject runScope;
    QTimer::singleShot(200, &runScope, [&during] {
        during();
        KRCommandMgr::s_mgr->findCommand(KRStringC("quit"))->execute();
    });
    QTimer::singleShot(60000, &runScope, [&timedOut] {
        timedOut = true;
        KRApplication::s_app->quit(false);
    });
    return DoMain(nullptr, 3, argv);
}
