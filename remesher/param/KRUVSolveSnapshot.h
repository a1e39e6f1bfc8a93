#pragma once

#include "framework/core/KRArray.h"
#include "framework/math/KRVec2f.h"

struct ARA_SubMeshData;

// What one UV solve of a part leaves for the quad extraction (the UVs, the
// singular and integer vertices) with the size field it was solved for, so
// that a later solve of the same part can be undone: the part keeps the
// best of several solves.
class KRUVSolveSnapshot {
public:
    void take(const ARA_SubMeshData& part);
    // Puts the part back as it was taken; nothing when nothing was taken.
    void restore(ARA_SubMeshData& part) const;
    bool isTaken() const { return m_taken; }
    // Sets the part's UV coordinates; nothing when their count differs.
    static void putBackUVs(ARA_SubMeshData& part, const KRArray<KRVec2f>& uvs);

private:
    bool m_taken = false;
    KRArray<KRVec2f> m_uvs;
    KRArray<int> m_singularVertices;
    KRArray<int> m_singularVertexIndex;
    KRArray<unsigned char> m_singularVertexFlags;
    KRArray<int> m_integerVertices;
    KRArray<float> m_tel[2];
    float m_baseTEL = 0.0f;
    float m_baseTELU = 0.0f;
    float m_baseTELV = 0.0f;
};
