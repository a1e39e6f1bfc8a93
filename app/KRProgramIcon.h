#pragma once

#include "framework/core/KRStringW.h"

// The program's own window icon, drawn at build time with the skin
// ("loftanview-icon.png" of the images folder), so that its windows and its
// task-bar entry do not carry the platform's generic one.
class KRProgramIcon {
public:
    KRProgramIcon() = delete;

    static const char* const s_fileName;  // "loftanview-icon.png"

    // Every window of the application shows the picture of the images
    // folder; false, nothing changed, without a GUI application or when the
    // picture cannot be read.
    static bool install(const KRStringW& imagesFolder);
};
