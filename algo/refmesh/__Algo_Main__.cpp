/*
 * Hands each call to one __Algo_Main_Base__ engine, created in the constructor and deleted in the
 * destructor. The simple setters write straight into the engine's fields, while building, running
 * and converting are calls to engine methods, so the object holds no state besides the pointer. A
 * build fills the engine's store, a run works on that store, and convertToMesh writes the result
 * into a mesh. The progressive mesh queries read the engine's list of operations, so their answers
 * follow whatever the engine has recorded at that moment.
 */
#include "algo/refmesh/__Algo_Main__.h"

#include "algo/refmesh/__Algo_Main_Base__.h"

__Algo_Main__::__Algo_Main__() : m_engine(new __Algo_Main_Base__()) {}

__Algo_Main__::~__Algo_Main__() { delete m_engine; }

void __Algo_Main__::setProgressBar(KRProgressBar* bar) { m_engine->progressBar = bar; }

void __Algo_Main__::setDecimationTargetVertexCount(int count) { m_engine->targetVertexCount = count; }

void __Algo_Main__::setKeepVertexColors(bool on) { m_engine->keepVertexColors = on; }

void __Algo_Main__::setKeepUVs(bool on) { m_engine->keepUVs = on; }

void __Algo_Main__::setMinimalTargetCost(float cost) { m_engine->minimalTargetCost = cost; }
void __Algo_Main__::setPrePassSurface(KRMesh* mesh) { m_engine->prePassSurface = mesh; }

void __Algo_Main__::setNumThread(int count) {
    // The solved count is overwritten together with the request, so no solved count from an
    // earlier request stays in the engine.
    m_engine->threadCount = count;
    m_engine->solvedThreadCount = count;
}

void __Algo_Main__::setMaxNumThread(int count) { m_engine->maxThreadCount = count; }

int __Algo_Main__::getSolvedThreadCount() const { return m_engine->getSolvedThreadCount(); }

// A static call: no setting made on this object is passed to it.
int __Algo_Main__::getIdealThreadCount() const { return __Algo_Main_Base__::getIdealThreadCount(); }

void __Algo_Main__::setMemoryMode(int mode) { m_engine->memoryMode = mode; }

void __Algo_Main__::setMaxEdgeLength(float length, float, float) { m_engine->maxEdgeLength = length; }

void __Algo_Main__::setEdgeLengthPenalyzation(const KRPenalyseBigEdgData& penalty) {
    m_engine->edgeLengthPenalty = penalty;
}

void __Algo_Main__::setEdgeLengthPenalyzationFromBaseLength(float length) {
    m_engine->setEdgeLengthPenalyzationFromBaseLength(length);
}

void __Algo_Main__::setEdgeLengthPenalyzationFromBBoxAndTargetVertexCount() {
    // Nothing is passed along, so whatever the engine derives the penalty from has to be set or
    // built before this call.
    m_engine->setEdgeLengthPenalyzationFromBBoxAndTargetVertexCount();
}

void __Algo_Main__::setBorderMode(int mode) { m_engine->borderMode = mode; }

void __Algo_Main__::setGroupBoundaryAndEdgeCreaseMode(int mode) { m_engine->groupBoundaryAndEdgeCreaseMode = mode; }

bool __Algo_Main__::buildFromMesh(const KRMesh& mesh, bool keepColors, bool keepGroups, bool keepCreases,
                                  bool keepUVs) {
    return m_engine->buildFromMesh(mesh, keepColors, keepGroups, keepCreases, keepUVs);
}

bool __Algo_Main__::buildFromMesh_Swap(KRMesh& mesh, int positionsMode, int trianglesMode, bool keepColors,
                                       bool keepGroups, bool keepCreases, int a, int b) {
    return m_engine->buildFromMesh_Swap(mesh, positionsMode, trianglesMode, keepColors, keepGroups, keepCreases, a, b);
}

void __Algo_Main__::convertToMesh(KRMesh& mesh, ConvertToMeshDatas& datas) {
    // The engine has its own output struct, so the caller's pointer is carried over by hand. The
    // local struct dies on return: another output added to ConvertToMeshDatas has to be copied
    // here too.
    KRProgMesh::ConvertToMeshDatas storeDatas;
    storeDatas.oldToNewVertices = datas.oldToNewVertices;
    m_engine->convertToMesh(mesh, storeDatas);
}

int __Algo_Main__::doOneTimeDecimation() { return m_engine->doOneTimeDecimation(); }

int __Algo_Main__::buildProgressiveMesh() { return m_engine->buildProgressiveMesh(); }

int __Algo_Main__::updateMeshAtLevel(int vertexCount) { return m_engine->updateMeshAtLevel(vertexCount); }

bool __Algo_Main__::hasProgressiveMesh() const { return !m_engine->operations.empty(); }

int __Algo_Main__::getTotalVertexCount() const { return m_engine->vertexCount(); }

int __Algo_Main__::getProgMeshMaxVertexCount() const {
    // Each recorded operation counts as one vertex more than the current ones: 1000 vertices with
    // 9000 operations give 10000.
    return m_engine->vertexCount() + static_cast<int>(m_engine->operations.size());
}

int __Algo_Main__::getProgMeshCollapseCount() const { return static_cast<int>(m_engine->operations.size()); }

// Points into the engine: the caller must not delete it, and it dangles once this object is
// destroyed. The same holds for the collapse stopwatch.
KRChrono* __Algo_Main__::getMainStepChrono_Init() { return &m_engine->chronos.init; }

KRChrono* __Algo_Main__::getMainStepChrono_CollapseIterations() { return &m_engine->chronos.collapseLoop; }

void __Algo_Main__::logChronos(bool withMainSteps, bool unused) const { m_engine->logChronos(withMainSteps, unused); }

void __Algo_Main__::releaseMemory() { m_engine->releaseMemory(); }
