#pragma once

#include "framework3d/scene/KRApplication3D.h"

// The engine's application object: a 3D application whose start-up also
// installs the algorithms the mesh layer calls back (the curve algorithms of
// the cut-mesh curves caches, the import's manifold repair) and builds the
// framework and 3D parameters and commands and the registry of mesh file
// formats, with undo and redo off (no run records undo steps).
// It computes no data folder and reads or writes no preference file.
class ZozedudeApp : public KRApplication3D {
    KR_TYPED_DECLARE();

public:
    // The internal id 'lftn'.
    ZozedudeApp();
    ZozedudeApp(const ZozedudeApp& other) = default;
    ZozedudeApp& operator=(const ZozedudeApp&) = delete;
    ~ZozedudeApp() override;

    // The 3D framework and the algorithms it calls back, the current folder,
    // undo off, the parameters and commands, then the built-in file formats.
    void initApp();
    // Everything initApp made, in reverse order.
    void releaseApp();
};
