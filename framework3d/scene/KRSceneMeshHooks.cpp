#include "KRSceneMeshHooks.h"

#include "KR3DShapeSOBase.h"
#include "KRFmk3DParams.h"
#include "KRFullMeshURI.h"
#include "KRMesh.h"
#include "KRMovePointsURI.h"
#include "KRNativeFormatIO.h"
#include "KRScene.h"
#include "KRSceneEvents.h"
#include "KRUndoRedoStack.h"

KRScene* KRSceneMeshHooks::sceneOf(const KR3DShape& shape) {
    const KR3DShapeSOBase* object = shape.getSceneObject();
    return object != nullptr ? object->getScene() : nullptr;
}

bool KRSceneMeshHooks::mustRecordUndo(const KR3DShape& shape) const {
    const KRScene* scene = sceneOf(shape);
    return scene != nullptr && scene->getUndoRedoStack()->isUndoRedoEnabled() && !KRNativeFormatIO::isLoading();
}

void KRSceneMeshHooks::pushFullMeshUndo(KRMesh& mesh, KRMesh& previous, bool declareImportantChange) {
    KRScene* scene = sceneOf(mesh);
    if (scene == nullptr) {
        return;
    }
    KRUndoRedoStack& stack = *scene->getUndoRedoStack();
    KRCountedPtr<KRFullMeshURI> item(new KRFullMeshURI());
    item->mesh.swap(previous);
    item->objectUId = mesh.getUId();
    auto* last = dynamic_cast<KRFullMeshURI*>(stack.getLastUndoRedoItem(true));
    if (last != nullptr && last->objectUId == item->objectUId) {
        // The earlier item holds the content from before the whole run.
        item->mesh.swap(last->mesh);
        stack.popLastUndoRedoItem();
    }
    stack.JUST_PUSH(item);
    if (declareImportantChange) {
        scene->autoSave_declareImportantChange();
    }
}

void KRSceneMeshHooks::signalContentChanged(KR3DShapeSOBase& object, unsigned int code, KRTyped* changed,
                                            int number, long long word1, long long word2) {
    KRSOContentChangedEvent event;
    event.changeCode = code;
    event.item = changed;
    event.meshChannel = number;
    event.detail[0] = word1;
    event.detail[1] = word2;
    object.signalSOContentChanged(event);
}

KRMeshSceneHooks::LastVertexMoveItem KRSceneMeshHooks::getLastVertexMoveItem(const KRMesh& mesh) const {
    LastVertexMoveItem answer;
    const KRScene* scene = sceneOf(mesh);
    const auto* last = scene != nullptr
                           ? dynamic_cast<const KRMovePointsURI*>(scene->getUndoRedoStack()->getLastUndoRedoItem(true))
                           : nullptr;
    if (last == nullptr) {
        return answer;
    }
    answer.isVertexMove = true;
    answer.sameShape = last->objectUId == mesh.getUId() && last->meshChannel == mesh.getMeshChannel();
    answer.vertexIndices = &last->vertexIndices;
    answer.numPositions = last->positions.size();
    return answer;
}

void KRSceneMeshHooks::pushVertexMoveUndo(KRMesh& mesh, KRArray<int>& vertexIndices,
                                          KRArray<KRVec3f>& previousPositions, bool declareImportantChange) {
    KRScene* scene = sceneOf(mesh);
    if (scene == nullptr) {
        return;
    }
    KRCountedPtr<KRMovePointsURI> item(new KRMovePointsURI());
    item->vertexIndices.swap(vertexIndices);
    item->positions.swap(previousPositions);
    item->objectUId = mesh.getUId();
    item->meshChannel = mesh.getMeshChannel();
    scene->getUndoRedoStack()->JUST_PUSH(item);
    if (declareImportantChange) {
        scene->autoSave_declareImportantChange();
    }
}

KRMeshSceneHooks::FeatureCurveSources KRSceneMeshHooks::getFeatureCurveSources() const {
    FeatureCurveSources sources;
    sources.polygroups = KRFmk3DParams::getBool(KRFmk3DParams::s_snapEdgePolygroupsId);
    sources.hardEdges = KRFmk3DParams::getBool(KRFmk3DParams::s_snapEdgeHardEdgesId);
    sources.meshBorder = KRFmk3DParams::getBool(KRFmk3DParams::s_snapEdgeMeshBorderId);
    sources.symmetryPlane = KRFmk3DParams::getBool(KRFmk3DParams::s_snapEdgeSymmetryId);
    return sources;
}
