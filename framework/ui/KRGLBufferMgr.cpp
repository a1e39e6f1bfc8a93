/*
 * Queues buffer ids in a static list for deletion in one batch, and checks that the extension
 * loader has supplied an entry point before calling it.
 */
#include "framework/ui/KRGLBufferMgr.h"

#include <GL/glew.h>

KRArray<unsigned int> KRGLBufferMgr::m_buffersToRelease;
bool KRGLBufferMgr::s_loaderInitialized = false;

void KRGLBufferMgr::onInitApp() {
    // A repeated call finds the capacity already there and reserves nothing.
    if (m_buffersToRelease.capacity() < kReservedBufferIds) {
        m_buffersToRelease.reserve(kReservedBufferIds);
    }
}

void KRGLBufferMgr::addBufferToRelease(unsigned int bufferId, unsigned int) { m_buffersToRelease.push_back(bufferId); }

void KRGLBufferMgr::releaseBuffersToRelease() {
    if (m_buffersToRelease.empty()) {
        return;
    }
    if (glDeleteBuffers != nullptr) {
        glDeleteBuffers(static_cast<GLsizei>(m_buffersToRelease.size()), m_buffersToRelease.data());
    }
    // Emptied after the call, because OpenGL reads the ids straight from the list's memory.
    m_buffersToRelease.clear();
}

bool KRGLBufferMgr::initExtensionLoader() {
    if (!s_loaderInitialized) {
        // Only success is remembered, so glewInit is not run again after it.
        s_loaderInitialized = glewInit() == GLEW_OK;
    }
    return s_loaderInitialized;
}

// The entry points are null until GLEW is initialised with a context
// current: calling one then would jump to address 0.
void KRGLBufferMgr::glGenBuffer(unsigned int* id) {
    *id = 0;
    if (glGenBuffers != nullptr) {
        glGenBuffers(1, id);
    }
}

void KRGLBufferMgr::glDeleteBuffer(unsigned int* id) {
    if (glDeleteBuffers != nullptr) {
        glDeleteBuffers(1, id);
    }
}
