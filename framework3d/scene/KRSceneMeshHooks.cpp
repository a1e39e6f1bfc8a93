/*
 * Connects meshes and their UV sets to the scene that holds them: edits become undo items on that
 * scene's stack, and content changes become events sent through the owning object. The route
 * starts at the shape, goes to its scene object and from there to the scene; where it breaks off,
 * pushes do nothing and queries give their default answer. Items name their target by UId, channel
 * and UV set index rather than by pointer. Old content is handed over by swapping, so a push also
 * changes the caller's containers.
 */
#include "framework3d/scene/KRSceneMeshHooks.h"

#include "framework/app/KRNativeFormatIO.h"
#include "framework/app/KRUndoRedoStack.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshUVs.h"
#include "framework3d/scene/KR3DShapeSOBase.h"
#include "framework3d/scene/KRFmk3DParams.h"
#include "framework3d/scene/KRFullMeshURI.h"
#include "framework3d/scene/KRMeshUVsURI.h"
#include "framework3d/scene/KRMovePointsURI.h"
#include "framework3d/scene/KRMoveUVsURI.h"
#include "framework3d/scene/KRScene.h"
#include "framework3d/scene/KRSceneEvents.h"

// Null both for a shape without a scene object and for an object that is in no scene, so callers
// need one test for the two cases.
KRScene* KRSceneMeshHooks::sceneOf(const KR3DShape& shape) {
    const KR3DShapeSOBase* object = shape.getSceneObject();
    return object != nullptr ? object->getScene() : nullptr;
}

// The push methods do not ask this themselves, so the decision to record has to be made before
// calling them. While a native file loads the answer is false even with undo enabled.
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
    // Takes the old content without copying; previous is left with what the new item's mesh held.
    // The return above comes before this, so without a scene previous stays untouched.
    item->mesh.swap(previous);
    item->objectUId = mesh.getUId();
    auto* last = dynamic_cast<KRFullMeshURI*>(stack.getLastUndoRedoItem(true));
    if (last != nullptr && last->objectUId == item->objectUId) {
        // The earlier item holds the content from before the whole run.
        item->mesh.swap(last->mesh);
        // Full-mesh edits in a row on one object fold into one item. For contents A, B, C the
        // first push stores A; the second arrives with B, swaps it for A, drops the old item with
        // B and pushes A again. The swap has to precede the pop, which may end the life of last.
        stack.popLastUndoRedoItem();
    }
    stack.JUST_PUSH(item);
    if (declareImportantChange) {
        scene->autoSave_declareImportantChange();
    }
}

void KRSceneMeshHooks::signalContentChanged(KR3DShapeSOBase& object, unsigned int code, KRTyped* changed, int number,
                                            long long word1, long long word2) {
    // The event lives on this stack frame, so receivers must not keep its address. Its scene and
    // sceneObject are still null here.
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
    // A vertex move of another mesh or channel still fills the answer, with sameShape false, so
    // isVertexMove alone does not allow extending the item.
    answer.sameShape = last->objectUId == mesh.getUId() && last->meshChannel == mesh.getMeshChannel();
    // Points into the item on the undo stack rather than to a copy; it must not be used once that
    // item is gone or altered.
    answer.vertexIndices = &last->vertexIndices;
    answer.numPositions = last->positions.size();
    return answer;
}

// Adds a new item each time, without folding; getLastVertexMoveItem lets the caller find out
// beforehand whether the last item already covers the move. Both arrays are swapped into the item,
// so the caller must not count on their content afterwards.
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

KRMeshSceneHooks::LastUVMoveItem KRSceneMeshHooks::getLastUVMoveItem(const KRMeshUVs& uvs) const {
    LastUVMoveItem answer;
    const KRMesh* mesh = uvs.getMesh3D();
    const KRScene* scene = mesh != nullptr ? sceneOf(*mesh) : nullptr;
    const auto* last = scene != nullptr
                           ? dynamic_cast<const KRMoveUVsURI*>(scene->getUndoRedoStack()->getLastUndoRedoItem(true))
                           : nullptr;
    if (last == nullptr) {
        return answer;
    }
    answer.isUVMove = true;
    // Using mesh needs no test here: a non-null last implies a scene, which was looked up through
    // a non-null mesh. All three parts must match, so a move in set 1 does not continue one in set
    // 0 of the same mesh.
    answer.sameUVSet = last->objectUId == mesh->getUId() && last->meshChannel == mesh->getMeshChannel() &&
                       last->uvSetIndex == KRMoveUVsURI::findUVSetIndex(uvs);
    answer.uvIndices = &last->uvIndices;
    answer.numCoords = last->uvCoords.size();
    return answer;
}

void KRSceneMeshHooks::pushUVMoveUndo(KRMeshUVs& uvs, KRArray<int>& uvIndices, KRArray<KRVec2f>& previousCoords) {
    KRMesh* mesh = uvs.getMesh3D();
    KRScene* scene = mesh != nullptr ? sceneOf(*mesh) : nullptr;
    if (scene == nullptr) {
        return;
    }
    KRCountedPtr<KRMoveUVsURI> item(new KRMoveUVsURI());
    item->uvIndices.swap(uvIndices);
    item->uvCoords.swap(previousCoords);
    item->objectUId = mesh->getUId();
    item->meshChannel = mesh->getMeshChannel();
    item->uvSetIndex = KRMoveUVsURI::findUVSetIndex(uvs);
    scene->getUndoRedoStack()->JUST_PUSH(item);
}

void KRSceneMeshHooks::pushUVSetUndo(KRMeshUVs& uvs, KRMeshUVs& previous) {
    KRMesh* mesh = uvs.getMesh3D();
    KRScene* scene = mesh != nullptr ? sceneOf(*mesh) : nullptr;
    if (scene == nullptr) {
        return;
    }
    KRUndoRedoStack& stack = *scene->getUndoRedoStack();
    KRCountedPtr<KRMeshUVsURI> item(new KRMeshUVsURI());
    item->uvs.swap(previous);
    item->objectUId = mesh->getUId();
    item->meshChannel = mesh->getMeshChannel();
    item->uvSetIndex = KRMoveUVsURI::findUVSetIndex(uvs);
    auto* last = dynamic_cast<KRMeshUVsURI*>(stack.getLastUndoRedoItem(true));
    if (last != nullptr && last->objectUId == item->objectUId && last->uvSetIndex == item->uvSetIndex) {
        // The earlier item holds the set from before the whole run.
        item->uvs.swap(last->uvs);
        stack.popLastUndoRedoItem();
    }
    stack.JUST_PUSH(item);
}

// Reads the parameters afresh on each call, so a changed snapping option counts from the next
// query on.
KRMeshSceneHooks::FeatureCurveSources KRSceneMeshHooks::getFeatureCurveSources() const {
    FeatureCurveSources sources;
    sources.polygroups = KRFmk3DParams::getBool(KRFmk3DParams::s_snapEdgePolygroupsId);
    sources.hardEdges = KRFmk3DParams::getBool(KRFmk3DParams::s_snapEdgeHardEdgesId);
    sources.meshBorder = KRFmk3DParams::getBool(KRFmk3DParams::s_snapEdgeMeshBorderId);
    sources.symmetryPlane = KRFmk3DParams::getBool(KRFmk3DParams::s_snapEdgeSymmetryId);
    return sources;
}
