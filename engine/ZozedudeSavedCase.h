#pragma once

#include "framework/core/KRStringW.h"

class Zozedude_RemeshingData;

// A host's run saved for replay by the command-line job: the run's input
// (mesh record and guide curves) as a native mesh file, and a settings file
// naming it with the run's settings, the host's code and the host's name
// and path.
class ZozedudeSavedCase {
public:
    ZozedudeSavedCase() = delete;

    // Without a mesh path the files are named after the settings file
    // ("<name>_inputMesh.zemmesh", "<name>_retopo.zemmesh",
    // "<name>_progress.txt") beside it. A mesh path beginning with "./" or
    // "../" lies relative to the settings file's folder (a settings path
    // without a folder is refused: "bad settings path"). True when both
    // files were written whole; a record that fails the input checks is
    // not saved.
    static bool save(const Zozedude_RemeshingData& handle, const KRStringW& settingsPath,
                     const KRStringW& inputMeshPath);
    // The path begins with "./" or "../", or is "." or "..".
    static bool isFolderRelative(const KRStringW& path);
};
