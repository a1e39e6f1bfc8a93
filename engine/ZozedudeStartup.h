#pragma once

class ZozedudeApp;

// The engine's two start-up stages and its release, shared by TSLib_start /
// TSLib_end and the command-line job.
namespace Zozedude {

// The time server, the process folder, the log server and the user log
// "_UserLog_Remesher.txt" beside the executable (created empty, also while
// the user log is off); library mode off.
void doInit_PreSettingsLoading();
// The application object, given the arguments when argc > 0.
void doInit_PostSettingsLoading(int argc, char** argv);
// The application object when there is one, then the process-wide state,
// then the log server.
void doReleaseApp();
// The application object between the second stage and the release; null
// otherwise.
ZozedudeApp* getApp();

}  // namespace Zozedude
