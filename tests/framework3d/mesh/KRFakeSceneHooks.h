#pragma once

#include "framework/core/KRArray.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshSceneHooks.h"

#include <memory>

// Stands in for the scene layer: every shape with a scene object records
// undo, undo steps keep the previous mesh by value, signals are listed.
class KRFakeSceneHooks : public KRMeshSceneHooks {
public:
    struct Signal {
        unsigned int code;
        const KRTyped* changed;
        int number;
    };

    KRFakeSceneHooks() { install(this); }
    ~KRFakeSceneHooks() override {
        install(nullptr);
        for (KRMesh* step : undoSteps) {
            delete step;
        }
    }

    bool mustRecordUndo(const KR3DShape&) const override { return recordUndo; }
    void pushFullMeshUndo(KRMesh&, KRMesh& previous, bool declareImportantChange) override {
        auto kept = std::make_unique<KRMesh>();
        kept->swap(previous);
        undoSteps.push_back(kept.release());
        importantChanges += declareImportantChange ? 1 : 0;
    }
    void signalContentChanged(KR3DShapeSOBase&, unsigned int code, KRTyped* changed, int number, long long,
                              long long) override {
        signals.push_back(Signal{code, changed, number});
    }

    bool hasSignal(unsigned int code) const {
        for (const Signal& s : signals) {
            if (s.code == code) {
                return true;
            }
        }
        return false;
    }

    // A scene object pointer the fake never dereferences.
    KR3DShapeSOBase* sceneObject() { return reinterpret_cast<KR3DShapeSOBase*>(&m_objectTag); }

    bool recordUndo = true;
    KRArray<KRMesh*> undoSteps;
    KRArray<Signal> signals;
    int importantChanges = 0;

private:
    int m_objectTag = 0;
};
