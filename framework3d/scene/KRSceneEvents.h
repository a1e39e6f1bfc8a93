#pragma once

#include "framework/app/KREvent.h"
#include "framework/app/KRFourCharCode.h"
#include "framework/core/KRArray.h"

class KRScene;
class KRSceneObject;

// The events that scenes and scene objects send to their listeners. Each is
// a small value built by the sender on its stack; pointers are not owned.

// The four-character codes of content-changed events.
namespace KRSOChangeCode {
constexpr unsigned int kUnknown = krFourCharCode("unkn");
constexpr unsigned int kMeshPositions = krFourCharCode("MshP");
constexpr unsigned int kMeshTopology = krFourCharCode("MshT");
constexpr unsigned int kMeshColors = krFourCharCode("MshC");
constexpr unsigned int kMeshSwapped = krFourCharCode("MSwp");
constexpr unsigned int kMeshCopied = krFourCharCode("MCpy");
constexpr unsigned int kMapContent = krFourCharCode("MapC");
constexpr unsigned int kMapsList = krFourCharCode("Maps");
constexpr unsigned int kCurrentMap = krFourCharCode("cMap");
constexpr unsigned int kSelectionContent = krFourCharCode("CSel");
}  // namespace KRSOChangeCode

// An object was inserted into the scene's tree.
class KRAddingSOEvent : public virtual KREvent {
    KR_TYPED_DECLARE();
    KRAddingSOEvent() = default;
    explicit KRAddingSOEvent(KRSceneObject* object) : sceneObject(object) {}

    KRSceneObject* sceneObject = nullptr;
};

// An object is about to leave the scene's tree by a plain removal.
class KRRemovingSOEvent : public virtual KREvent {
    KR_TYPED_DECLARE();
    KRRemovingSOEvent() = default;
    explicit KRRemovingSOEvent(KRSceneObject* object) : sceneObject(object) {}

    KRSceneObject* sceneObject = nullptr;
};

// An object has left the scene's tree.
class KRRemovedSOEvent : public virtual KREvent {
    KR_TYPED_DECLARE();
    KRRemovedSOEvent() = default;
    explicit KRRemovedSOEvent(KRSceneObject* object) : sceneObject(object) {}

    KRSceneObject* sceneObject = nullptr;
};

// An object is being destroyed.
class KRSODeletedEvent : public virtual KREvent {
    KR_TYPED_DECLARE();
    KRSODeletedEvent() = default;
    explicit KRSODeletedEvent(KRSceneObject* object) : sceneObject(object) {}

    KRSceneObject* sceneObject = nullptr;
};

// An object's visibility was set; travels only as the cause of a
// scene-changed event.
class KRSOVisibilityChangedEvent : public virtual KREvent {
    KR_TYPED_DECLARE();
    KRSOVisibilityChangedEvent() = default;

    KRScene* scene = nullptr;
    KRSceneObject* sceneObject = nullptr;
};

// The scene's object selection changed.
class KRSelectedObjectsListChangedEvent : public virtual KREvent {
    KR_TYPED_DECLARE();
    KRSelectedObjectsListChangedEvent() = default;

    void* word = nullptr;
    KRArray<KRSceneObject*> objects;
};

// The content of an object changed: code says what, item is the changed
// object (the mesh, a map, the map container, a selection).
class KRSOContentChangedEvent : public virtual KREvent {
    KR_TYPED_DECLARE();
    KRSOContentChangedEvent() = default;

    KRScene* scene = nullptr;
    KRSceneObject* sceneObject = nullptr;
    unsigned int changeCode = KRSOChangeCode::kUnknown;
    KRTyped* item = nullptr;
    int meshChannel = -1;
    // Copied from the vertex-move record for 'MshP'.
    long long detail[2] = {0, 0};
};

// Something in the scene changed; cause is the event that led to it (none
// for clears, swaps, merges and moves).
class KRSceneChangedEvent : public virtual KREvent {
    KR_TYPED_DECLARE();
    KRSceneChangedEvent() = default;

    bool isMeshSelectionModif() const { return causeHasCode(KRSOChangeCode::kSelectionContent); }
    bool isVertexPositionModif() const { return causeHasCode(KRSOChangeCode::kMeshPositions); }
    bool isMeshMapModif() const { return causeHasCode(KRSOChangeCode::kMapContent); }

    KRScene* scene = nullptr;
    KREvent* cause = nullptr;

private:
    bool causeHasCode(unsigned int code) const;
};

// Declared for the listeners; nothing sends it yet.
class KRSceneLoadedEvent : public virtual KREvent {
    KR_TYPED_DECLARE();
    KRSceneLoadedEvent() = default;

    void* word = nullptr;
};
