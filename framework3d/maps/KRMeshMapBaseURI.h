#pragma once

#include "framework/app/KRUndoRedoEvent.h"
#include "framework/app/KRUndoRedoHandler.h"
#include "framework/core/KRStringC.h"
#include "framework3d/maps/KRMeshMapBase.h"
#include "framework3d/scene/KRUndoRedoItem3D.h"

class KRBinaryFile;
class KRMeshMaps;
class KRUndoRedoEvent;

// The identity of a mesh map inside a scene, shared by the undo items of
// maps: which scene object (UId), which mesh channel (the shape level), which
// map id and target, and the category held while it is not in the map. The
// items are their own handlers.
class KRMeshMapBaseURI : public virtual KRUndoRedoItem3D, public virtual KRUndoRedoHandler {
    KR_TYPED_DECLARE();

public:
    KRMeshMapBaseURI() = default;
    KRMeshMapBaseURI(const KRMeshMapBaseURI& other) = default;
    ~KRMeshMapBaseURI() override;

    KRUndoRedoHandler* getUndoRedoHandler() override { return this; }
    // "MeshMap:" and the map id.
    bool onGetDesc(const KRUndoRedoItem* item, KRStringW& desc) const override;

    KRStringC mapId;
    short target = 0;
    short meshChannel = -1;
    unsigned int objectUId = 0xFFFFFFFFu;
    KRStringC category;

protected:
    // The map container of the event's scene object at the mesh channel;
    // null when the scene, the object, its shape or the mesh is missing.
    KRMeshMaps* findMaps(KRUndoRedoEvent& event) const;
    // The prefix followed by the map id (decoded from UTF-8); true.
    bool describe(const char* prefix, KRStringW& desc) const;
    // UId, mesh channel, target, map id: what the file operations report.
    bool writeIdentity(KRBinaryFile& file) const;
    bool readIdentity(const KRBinaryFile& file);
    // The application's redraw hook, then the event consumed.
    static void endApplication(KRUndoRedoEvent& event);

    // The common application of the value items: undo of an item that holds
    // no values deletes the map (its values and category come into the
    // item); anything else swaps the values in (the map is created when
    // missing) and exchanges the categories when a map took them. Values
    // move by exchange only.
    template <typename V, typename SwapIn, typename Extract>
    void applyExchange(KRUndoRedoEvent& event, V& values, SwapIn swapIn, Extract extract) {
        KRMeshMaps* maps = findMaps(event);
        if (maps == nullptr) {
            return;
        }
        if (event.isUndo() && values.size() == 0) {
            extract(*maps, values, &category);
        } else {
            KRMeshMapBase* map = swapIn(*maps, values);
            if (map != nullptr) {
                map->category.swap(category);
            }
        }
        endApplication(event);
    }
};
