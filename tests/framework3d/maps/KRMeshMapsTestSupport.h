#pragma once

// Shared helpers of the map tests: record round trips through a native-format
// stream on a temporary file, and stand-ins for the scene layer (content
// signals and undo items) so that the scene paths can be watched without a
// scene.

#include "LoftanTestEnv.h"
#include "framework/app/KRNativeFormatIO.h"
#include "framework3d/maps/KRMeshBoolMap.h"
#include "framework3d/maps/KRMeshMap.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/maps/KRMeshMapsUndoHooks.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRMeshSceneHooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A temporary folder, and the writing and reading of serializable objects as
// the scene file does it: class name, then the record.
class KRMapRecordTest : public LoftanTempEnvTest {
protected:
    // The bytes writeSerializableObject gives for object (64-bit sizes unless
    // told otherwise).
    std::string writeRecord(const KRSerializable& object, bool use64BitSizes = true) {
        const std::string path = tempPath("record.bin");
        KRNativeFormatIO io;
        io.getBinaryFile().m_use64BitSizes = use64BitSizes;
        EXPECT_TRUE(io.getBinaryFile().open(KRStringW(KRStringC(path)), "wb"));
        EXPECT_TRUE(io.writeSerializableObject(&object));
        io.getBinaryFile().close();
        return readFileBytes(path);
    }

    // Reads one serializable object from bytes with the given maps format
    // version on the stream; null when the read fails. bytesLeft receives what
    // the reader did not consume.
    template <typename X>
    std::unique_ptr<X> readRecord(const std::string& bytes, int mapsVersion = KRMeshMapBase::kCurrentFormatVersion,
                                  long long* bytesLeft = nullptr, bool int32Counts = false) {
        const std::string path = writeTempFile("read.bin", bytes);
        KRNativeFormatIO io;
        io.setMapsFormatVersion(mapsVersion);
        io.getBinaryFile().m_int32ArrayCounts = int32Counts;
        EXPECT_TRUE(io.getBinaryFile().open(KRStringW(KRStringC(path)), "rb"));
        std::unique_ptr<KRSerializable> read(io.readSerializableObject());
        if (bytesLeft != nullptr) {
            *bytesLeft = io.getBinaryFile().bytesLeft();
        }
        X* typed = dynamic_cast<X*>(read.get());
        if (typed != nullptr) {
            read.release();
        }
        return std::unique_ptr<X>(typed);
    }

    // The record read through every cut of bytes fails without a crash, and
    // the whole record reads.
    template <typename X>
    void expectEveryTruncationFails(const std::string& bytes) {
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            EXPECT_EQ(readRecord<X>(bytes.substr(0, cut)), nullptr) << "record cut at byte " << cut;
        }
        EXPECT_NE(readRecord<X>(bytes), nullptr);
    }
};

// Content-changed events of the scene, as (code, changed object) pairs.
class KRRecordingSceneHooks : public KRMeshSceneHooks {
public:
    struct Signal {
        unsigned int code;
        KRTyped* changed;
    };

    bool mustRecordUndo(const KR3DShape&) const override { return false; }
    void pushFullMeshUndo(KRMesh&, KRMesh&, bool) override {}
    void signalContentChanged(KR3DShapeSOBase&, unsigned int code, KRTyped* changed, int, long long,
                              long long) override {
        signals.push_back({code, changed});
    }

    int count(unsigned int code) const {
        int n = 0;
        for (const Signal& s : signals) {
            n += s.code == code ? 1 : 0;
        }
        return n;
    }
    std::vector<unsigned int> codes() const {
        std::vector<unsigned int> out;
        for (const Signal& s : signals) {
            out.push_back(s.code);
        }
        return out;
    }

    std::vector<Signal> signals;
};

// Undo items done at once, grouped in steps: an install opens a step, a
// removal in the same step joins it.
class KRRecordingUndoHooks : public KRMeshMapsUndoHooks {
public:
    struct Step {
        std::vector<std::string> actions;
    };

    bool shapeHasScene(const KR3DShape&) const override { return true; }
    bool shapeSceneRecordsUndo(const KR3DShape&) const override { return recording; }
    void pushInstallValues(KRMeshMaps& maps, KRMeshMapBase& payload) override {
        steps.push_back(Step());
        steps.back().actions.push_back("install " + payload.id + " " + std::to_string(payload.target));
        // What an item does: install directly, keeping the previous values.
        if (auto* flags = dynamic_cast<KRMeshBoolMap*>(&payload)) {
            maps.easySwapBoolMap_internal(payload.id, flags->values, payload.target, nullptr);
        } else if (auto* ints = dynamic_cast<KRMeshMap<int>*>(&payload)) {
            maps.easySwapMap_internal(payload.id, ints->values, payload.target, nullptr);
        } else if (auto* floats = dynamic_cast<KRMeshMap<float>*>(&payload)) {
            maps.easySwapMap_internal(payload.id, floats->values, payload.target, nullptr);
        }
    }
    void removeMapInSameStep(KRMeshMaps& maps, const KRStringC& id, int target) override {
        if (steps.empty()) {
            steps.push_back(Step());
        }
        steps.back().actions.push_back("remove " + id + " " + std::to_string(target));
        delete maps.extractMap(id, target);
    }

    bool recording = true;
    std::vector<Step> steps;
};

// Puts a mesh in a stand-in scene (a scene object pointer that nothing
// dereferences) with recording hooks for the scene's signals and, when asked,
// for its undo items; everything is undone at the end of the scope.
class KRFakeSceneScope {
public:
    explicit KRFakeSceneScope(KRMesh& mesh, bool withUndo = false) : m_mesh(mesh) {
        KRMeshSceneHooks::install(&sceneHooks);
        if (withUndo) {
            KRMeshMapsUndoHooks::install(&undoHooks);
        }
        m_mesh.setSceneObject(reinterpret_cast<KR3DShapeSOBase*>(&m_fakeObject));
    }
    ~KRFakeSceneScope() {
        m_mesh.setSceneObject(nullptr);
        KRMeshSceneHooks::install(nullptr);
        KRMeshMapsUndoHooks::install(nullptr);
    }
    KRFakeSceneScope(const KRFakeSceneScope&) = delete;
    KRFakeSceneScope& operator=(const KRFakeSceneScope&) = delete;

    KRRecordingSceneHooks sceneHooks;
    KRRecordingUndoHooks undoHooks;

private:
    KRMesh& m_mesh;
    int m_fakeObject = 0;
};

// Four-character codes of the container's signals.
constexpr unsigned int kMaps = KRMeshMaps::kMapsChangedCode;
constexpr unsigned int kCMap = KRMeshMaps::kCurrentMapChangedCode;
constexpr unsigned int kMapC = KRMeshMaps::kMapContentChangedCode;

// A flag array from 0/1 digits.
inline KRBoolArray bitsOf(const std::string& digits) {
    KRBoolArray bits;
    for (char c : digits) {
        bits.push_back(c == '1');
    }
    return bits;
}

inline std::string digitsOf(const KRBoolArray& bits) {
    std::string out;
    for (long long i = 0; i < bits.size(); ++i) {
        out.push_back(bits.getBit(i) ? '1' : '0');
    }
    return out;
}
