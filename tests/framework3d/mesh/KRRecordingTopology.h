#pragma once

#include "framework/core/KRArray.h"
#include "framework3d/mesh/KRMeshTopology.h"
#include "framework3d/mesh/KRTopoModif.h"

// A bare face storage that answers a fixed vertex count and records the kinds
// of the notices it receives.
class KRRecordingTopology : public KRMeshTopology {
public:
    explicit KRRecordingTopology(int numVertices = 0) : m_numVertices(numVertices) {}

    int getNumVertices() const override { return m_numVertices; }
    void onBeforeTopoModif(KRTopoModif& notice) override { before.push_back(notice.kind); }
    void onAfterTopoModif(KRTopoModif& notice) override {
        after.push_back(notice.kind);
        lastFacesToOld = notice.facesRemap.toOld;
        lastEdgeUsesToOld = notice.edgeUsesRemap.toOld;
    }

    KRArray<int> before;
    KRArray<int> after;
    const KRArray<int>* lastFacesToOld = nullptr;
    const KRArray<int>* lastEdgeUsesToOld = nullptr;

private:
    int m_numVertices;
};
