/*
 * Presents a selection of vertices, edges or faces as a vertex selection, handed back as pointers
 * to an index list and to flags. A vertex selection is answered with pointers into the selection
 * itself. Edges and faces are converted into the caller's data object, and the pointers then lead
 * there. Whichever object owns the arrays has to outlive the use of the pointers.
 */
#include "algo/topology/KRSubSelAlgo.h"

#include "framework3d/maps/KRSelection.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/mesh/KRTopoItem.h"

void KRSubSelAlgo::getSelectionAsVertexSelection(const KRArray<int>** indices, const KRBoolArray** flags,
                                                 const KRSelection& selection, KRGetSelectionAsData& data) {
    const KRTopoItemType type = selection.getMainChannelItemType();
    if (type == kKRTopoItemVertex) {
        const KRFlaggedIndexArray<int>& vertices = selection.getSelectedItems(kKRTopoItemVertex);
        // Either output pointer may be null when the caller does not want that form.
        if (flags != nullptr) {
            *flags = &vertices.getBoolArray();
        }
        if (indices != nullptr) {
            *indices = &vertices.getIndexArray();
        }
        return;
    }
    const KRMesh* mesh = dynamic_cast<const KRMesh*>(selection.getTarget());
    if (mesh != nullptr && type == kKRTopoItemEdge) {
        convertEdgeSelToVertexSel(data.flags, selection.getSelectedItems(kKRTopoItemEdge), *mesh);
    } else if (mesh != nullptr && type == kKRTopoItemFace) {
        convertFaceSelToVertexSel(data.flags, selection.getSelectedItems(kKRTopoItemFace), *mesh);
    }
    if (flags != nullptr) {
        *flags = &data.flags;
    }
    if (indices != nullptr) {
        // The index list is derived from the flags, so it can only be filled after the conversion,
        // and that work is skipped when no indices were asked for.
        data.indices.clear();
        data.flags.getIndicesSet(data.indices);
        *indices = &data.indices;
    }
}

void KRSubSelAlgo::getSelectionAsEdgeSelection(const KRArray<int>**, const KRBoolArray**, const KRSelection&,
                                               KRGetSelectionAsData&) {}

void KRSubSelAlgo::getSelectionAsFaceSelection(const KRArray<int>**, const KRBoolArray**, const KRSelection&,
                                               KRGetSelectionAsData&) {}
