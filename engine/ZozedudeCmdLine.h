#pragma once

class Zozedude_RemeshingData;

// The command-line job: "-s settings.txt" names the settings file, which
// names the input, output and progress files; the job starts the engine,
// runs the remeshing with its reports going to the progress file, and
// releases the engine. "-version" prints the version instead.
namespace Zozedude {

// What the arguments asked for.
struct CmdLineInfo {
    bool versionAsked = false;
};

// The job; answers the run's result code, 101 when no settings could be
// read, 0 after "-version".
int DoRetopoFromCmdLine(const wchar_t* commandLine, int argc, char** argv);
// Stores the settings path of the arguments (empty when none; a later "-s"
// replaces an earlier one, one pair of quotes removed) as the handle's
// settingsFilePath. The whole command line, when given and argc is 0, is
// split into the arguments; otherwise argv is read without its program
// name. Nothing is built in: without arguments there is no settings path.
CmdLineInfo extractCmdLineInfo(Zozedude_RemeshingData& handle, const wchar_t* commandLine, int argc, char** argv);

}  // namespace Zozedude
