#pragma once

#include "framework/core/KRArray.h"

// OpenGL buffer ids whose deletion waits until a context of their group is
// current, and the buffer calls of the OpenGL extension loader. Static only;
// main thread only.
class KRGLBufferMgr {
public:
    KRGLBufferMgr() = delete;

    // Room for the deferred deletions; called by the framework's
    // initialisation.
    static constexpr long long kReservedBufferIds = 100;
    static void onInitApp();
    // Nothing; called by the framework's release.
    static void onReleaseApp() {}

    // Lists the buffer for a later releaseBuffersToRelease (the render
    // context is not kept: the caller releases with the right one current).
    static void addBufferToRelease(unsigned int bufferId, unsigned int renderContextId);
    // Deletes every listed buffer in one call and empties the list; a
    // context of the buffers' group must be current.
    static void releaseBuffersToRelease();
    static const KRArray<unsigned int>& getBuffersToRelease() { return m_buffersToRelease; }

    // Initialises the OpenGL extension loader once per process, with a
    // context current; true once it has succeeded (a failure is tried again
    // at the next call). Its entry points are null until then.
    static bool initExtensionLoader();

    // One new buffer name into *id; 0 when the loader offers no buffer
    // objects (not initialised, or no such OpenGL).
    static void glGenBuffer(unsigned int* id);
    // Deletes the one buffer *id (nothing without loader support).
    static void glDeleteBuffer(unsigned int* id);

private:
    static KRArray<unsigned int> m_buffersToRelease;
    static bool s_loaderInitialized;
};
