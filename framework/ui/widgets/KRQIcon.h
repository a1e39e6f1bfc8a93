#pragma once

#include "framework/core/KRStringW.h"

class QIcon;

// The owner of a platform icon that tree items show. Items keep the bare
// icon pointer, so the holder must outlive every item showing it.
class KRQIcon {
public:
    KRQIcon() = default;
    KRQIcon(const KRQIcon&) = delete;
    KRQIcon& operator=(const KRQIcon&) = delete;
    ~KRQIcon();

    // A new icon from the image file (the former one is deleted).
    void buildFromFile(const KRStringW& path);
    // The same with the file of that name in the image resource folder.
    void buildFromImageFileName(const KRStringW& name);
    // An empty icon when there is none.
    void createIconIfNull();

    QIcon* icon = nullptr;
};
