/*
 * Finds the maps an undo item acts on from ids, looked up afresh each time the item is applied. A
 * derived item calls findMaps, changes the container it gets, then calls endApplication. The same
 * ids form the record stored in files.
 */
#include "framework3d/maps/KRMeshMapBaseURI.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRUndoRedoEvent.h"
#include "framework/core/KRBinaryFile.h"
#include "framework/core/KRStringServer.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/scene/KR3DShapeSOBase.h"
#include "framework3d/scene/KRScene.h"

KR_TYPED_DEFINE_ABSTRACT(KRMeshMapBaseURI, KRUndoRedoItem3D, KRUndoRedoHandler);

KRMeshMapBaseURI::~KRMeshMapBaseURI() = default;

bool KRMeshMapBaseURI::onGetDesc(const KRUndoRedoItem*, KRStringW& desc) const { return describe("MeshMap:", desc); }

bool KRMeshMapBaseURI::describe(const char* prefix, KRStringW& desc) const {
    desc = KRStringW(prefix);
    desc += KRStringServer::fromNonUnicode(mapId);
    return true;
}

KRMeshMaps* KRMeshMapBaseURI::findMaps(KRUndoRedoEvent& event) const {
    KRScene* scene = getScene(event);
    const auto* object = scene != nullptr ? dynamic_cast<KR3DShapeSOBase*>(scene->findSOFromUId(objectUId)) : nullptr;
    KRMesh* mesh = object != nullptr ? object->getBaseMesh(meshChannel) : nullptr;
    return mesh != nullptr ? &mesh->getMeshMapsForModif() : nullptr;
}

bool KRMeshMapBaseURI::writeIdentity(KRBinaryFile& file) const {
    bool ok = file.writeUInt(objectUId);
    // The write stands left of ok, so this field is still attempted after an earlier failure;
    // turned round, && would skip it.
    ok = file.writeInt16(meshChannel) && ok;
    ok = file.writeInt16(target) && ok;
    return file.writeStringC(mapId) && ok;
}

// Must keep the field order of writeIdentity. The first failed read ends the chain, and the fields
// after it keep their old values.
bool KRMeshMapBaseURI::readIdentity(const KRBinaryFile& file) {
    return file.readUInt(objectUId) && file.readInt16(meshChannel) && file.readInt16(target) && file.readStringC(mapId);
}

void KRMeshMapBaseURI::endApplication(KRUndoRedoEvent& event) {
    if (KRApplication::s_app != nullptr) {
        KRApplication::s_app->_redrawViews();
    }
    // applyExchange returns before this point when findMaps gives null, so the event then stays
    // unconsumed.
    event.consume();
}
