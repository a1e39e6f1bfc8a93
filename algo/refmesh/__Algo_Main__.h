#pragma once

#include "algo/refmesh/KRPenalyseBigEdgData.h"
#include "framework/core/KRArray.h"

class __Algo_Main_Base__;
class KRChrono;
class KRMesh;
class KRProgressBar;

// The quadric edge-collapse decimation as its callers use it, for one
// decimation: construct, set, build the store from a mesh, run, convert the
// result back into a mesh, destroy. It owns one engine.
//
//     __Algo_Main__ decimation;
//     decimation.buildFromMesh_Swap(mesh, 2, 0, true, true, true, -1, -1);
//     decimation.setDecimationTargetVertexCount(50000);
//     decimation.doOneTimeDecimation();
//     decimation.convertToMesh(mesh, datas);
//
// A run that runs out of memory throws std::bad_alloc after its threads are
// joined. Not for use from two threads at once.
class __Algo_Main__ {
public:
    struct ConvertToMeshDatas {
        KRArray<int>* oldToNewVertices = nullptr;
    };

    __Algo_Main__();
    ~__Algo_Main__();
    __Algo_Main__(const __Algo_Main__&) = delete;
    __Algo_Main__& operator=(const __Algo_Main__&) = delete;

    // ---- Settings ----
    void setProgressBar(KRProgressBar* bar);
    void setDecimationTargetVertexCount(int count);
    void setKeepVertexColors(bool on);
    void setKeepUVs(bool on);
    void setMinimalTargetCost(float cost);
    // The mesh that receives the surface the matching pre-pass leaves, when
    // it runs (null: none).
    void setPrePassSurface(KRMesh* mesh);
    void setNumThread(int count);
    void setMaxNumThread(int count);
    int getSolvedThreadCount() const;
    int getIdealThreadCount() const;
    void setMemoryMode(int mode);
    // Only the first length is used.
    void setMaxEdgeLength(float length, float, float);
    void setEdgeLengthPenalyzation(const KRPenalyseBigEdgData& penalty);
    void setEdgeLengthPenalyzationFromBaseLength(float length);
    void setEdgeLengthPenalyzationFromBBoxAndTargetVertexCount();
    void setBorderMode(int mode);
    void setGroupBoundaryAndEdgeCreaseMode(int mode);

    // ---- Store ----
    bool buildFromMesh(const KRMesh& mesh, bool keepColors, bool keepGroups, bool keepCreases, bool keepUVs);
    bool buildFromMesh_Swap(KRMesh& mesh, int positionsMode, int trianglesMode, bool keepColors, bool keepGroups,
                            bool keepCreases, int a, int b);
    void convertToMesh(KRMesh& mesh, ConvertToMeshDatas& datas);

    // ---- Runs ----
    int doOneTimeDecimation();
    int buildProgressiveMesh();
    int updateMeshAtLevel(int vertexCount);
    bool hasProgressiveMesh() const;
    int getTotalVertexCount() const;
    // The vertex count of the finest level: positions plus recorded
    // collapses.
    int getProgMeshMaxVertexCount() const;
    int getProgMeshCollapseCount() const;

    // ---- Stopwatches and memory ----
    KRChrono* getMainStepChrono_Init();
    KRChrono* getMainStepChrono_CollapseIterations();
    void logChronos(bool withMainSteps, bool unused) const;
    void releaseMemory();

    __Algo_Main_Base__& getEngine() { return *m_engine; }
    const __Algo_Main_Base__& getEngine() const { return *m_engine; }

private:
    __Algo_Main_Base__* m_engine;
};
