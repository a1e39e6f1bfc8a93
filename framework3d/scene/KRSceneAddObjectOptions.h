#pragma once

class KRSceneObject;

// Where an undoable addition puts the new object: kind 0 after the selected
// objects, 1 in a parent at an index, 2 after an object.
struct KRSceneAddObjectOptions {
    static constexpr int kAfterSelectedObjects = 0;
    static constexpr int kInParent = 1;
    static constexpr int kAfter = 2;

    static KRSceneAddObjectOptions AfterSelectedObjects() { return KRSceneAddObjectOptions(); }
    static KRSceneAddObjectOptions After(KRSceneObject* object) { return KRSceneAddObjectOptions{kAfter, object, -1}; }
    static KRSceneAddObjectOptions InParent(KRSceneObject* parent, int index) {
        return KRSceneAddObjectOptions{kInParent, parent, index};
    }

    int kind = kAfterSelectedObjects;
    KRSceneObject* object = nullptr;
    int index = -1;
};
