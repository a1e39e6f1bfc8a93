#pragma once

// The ids of the display lists and graphics buffers a drawing back end would
// fill from a mesh's render arrays. The engine draws nothing, so the ids keep
// their initial values and releasing them has nothing to give back.
struct KRMeshRenderCacheIDs {
    static constexpr unsigned int kNoDisplayList = 0xFFFFFFFFu;

    void releaseDisplayList() {}
    void releaseEdgesDisplayList() {}
    void releaseAllVBOs() {}
    void releaseVerticesVBO() {}
    void releaseNormalsVBO() {}
    void releaseUVsVBO() {}
    void releaseColorsVBO() {}
    void releaseIndicesVBO() {}
    void releaseEdgeIndicesVBO() {}

    unsigned int displayList = kNoDisplayList;
    unsigned int edgesDisplayList = kNoDisplayList;
    bool displayListBuilt = false;
    bool edgesDisplayListBuilt = false;
    // Per buffer the pair releaseBuffer takes: the buffer id and its size.
    unsigned int verticesVBO = 0;
    unsigned int verticesVBOSize = 0;
    unsigned int normalsVBO = 0;
    unsigned int normalsVBOSize = 0;
    unsigned int uvsVBO = 0;
    unsigned int uvsVBOSize = 0;
    unsigned int colorsVBO = 0;
    unsigned int colorsVBOSize = 0;
    unsigned int indicesVBO = 0;
    unsigned int indicesVBOSize = 0;
    unsigned int edgeIndicesVBO = 0;
    unsigned int edgeIndicesVBOSize = 0;
};

// Gives one buffer back to the graphics back end: nothing, without one.
inline void releaseBuffer(unsigned int&, unsigned int&) {}
