#pragma once

#include "LoftanTestEnv.h"
#include "framework/app/KRUndoRedoStack.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/scene/KR3DShapeSO.h"
#include "framework3d/scene/KRApplication3D.h"
#include "framework3d/scene/KRGroupSO.h"
#include "framework3d/scene/KRScene.h"
#include "framework3d/scene/KRSceneEvents.h"
#include "framework3d/scene/KRSceneListener.h"

#include <memory>
#include <vector>

// Starts a 3D application for each test in a temporary folder (the
// application framework, the mesh layer connected to the scene, the material
// manager, the framework and 3D parameters), and stops it afterwards.
class KRSceneTestEnv : public LoftanTempEnvTest {
protected:
    void SetUp() override {
        LoftanTempEnvTest::SetUp();
        app = std::make_unique<KRApplication3D>();
        app->init_Fmk3D();
        KRApplication::buildParamsAndCommands_Fmk();
        app->buildParamsAndCommands_Fmk3D();
    }
    void TearDown() override {
        app->releaseParamsAndCommands_Fmk3D();
        app->releaseParamsAndCommands_Fmk();
        app->release_Fmk3D();
        app.reset();
        LoftanTempEnvTest::TearDown();
    }
    // A new group appended to parent.
    static KRCountedPtr<KRGroupSO> add(KRSceneObject* parent) {
        KRCountedPtr<KRGroupSO> object(new KRGroupSO());
        parent->addChild(object);
        return object;
    }

    std::unique_ptr<KRApplication3D> app;
};

// Records what a scene tells its listeners, as (event kind, object) pairs.
class KRRecordingSceneListener : public KRSceneListener {
public:
    struct Entry {
        char kind;
        KRSceneObject* object;
        unsigned int code;
    };
    void onSODeleted(KRSODeletedEvent& e) override { log.push_back({'D', e.sceneObject, 0}); }
    void onRemovingSO(KRRemovingSOEvent& e) override { log.push_back({'r', e.sceneObject, 0}); }
    void onRemovedSO(KRRemovedSOEvent& e) override { log.push_back({'R', e.sceneObject, 0}); }
    void onAddingSO(KRAddingSOEvent& e) override { log.push_back({'A', e.sceneObject, 0}); }
    void onSelectedObjectsListChanged(KRSelectedObjectsListChangedEvent&) override { log.push_back({'S', nullptr, 0}); }
    void onSOContentChanged(KRSOContentChangedEvent& e) override { log.push_back({'C', e.sceneObject, e.changeCode}); }
    void onSceneChanged(KRSceneChangedEvent& e) override {
        log.push_back({'G', nullptr, e.cause != nullptr ? 1u : 0u});
    }

    int count(char kind) const {
        int n = 0;
        for (const Entry& e : log) {
            n += e.kind == kind ? 1 : 0;
        }
        return n;
    }
    bool hasCode(unsigned int code) const {
        for (const Entry& e : log) {
            if (e.kind == 'C' && e.code == code) {
                return true;
            }
        }
        return false;
    }

    std::vector<Entry> log;
};
