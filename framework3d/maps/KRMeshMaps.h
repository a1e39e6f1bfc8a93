#pragma once

#include "framework/app/KRFourCharCode.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStaticArray.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRTyped.h"
#include "framework/math/KRColor4ub.h"

class KR3DShape;
class KRMesh;
class KRMaterial;
class KRMeshBoolMap;
class KRMeshMapBase;
class KRMeshMapsUndoHooks;
class KRColoredMesh;
class KRMeshTopoModifData;
class KRMeshTopology;
class KRSetMeshMapOptions;
class KRTopoModif;

template <typename T>
class KRMeshMap;

// The ordered, owned list of one mesh's per-element maps, each named by an id
// and laid over one target (1 face, 2 vertex, 3 corner, 4 UV coordinate, 5
// edge, 6 UV edge, 7 edge use). It finds maps by id and target (the first
// match in list order wins; one id may be used by several targets), installs
// whole value arrays by exchange, keeps the selected maps (slot 0 is the
// current map) and the display-mode flags, follows every copy, swap and
// topological edit of its mesh, and signals its changes to the mesh's scene
// object ('Maps' list changed, 'cMap' current map or display mode, 'MapC'
// values of one map).
//
// Installs: values move by swapping, never by copying; the caller receives the
// previous values (empty when the install went through an undo item). A target
// of 0 asks the container to deduce it from the count. A refused install
// (no owner mesh, no target found, a count that does not fit) returns null
// and leaves the caller's array untouched. When the mesh lies in a scene that
// records undo, the undo forms (easySwapMap, easySwapBoolMap) go through the
// scene's undo item (KRMeshMapsUndoHooks); the _internal forms never do.
//
// The display colours are computed elsewhere from the current map: the
// container only marks them stale (colorsNeedUpdate).
//
// Invariant: the selection has at least one slot, ids and pointers parallel.
class KRMeshMaps : public virtual KRTyped {
    KR_TYPED_DECLARE();

public:
    // ---- Standard map ids ----
    static const KRStringC s_polygroupMapId;
    static const KRStringC s_maskMapId;
    static const KRStringC s_polypaintMapId;
    static const KRStringC s_zmaterialIndexMapId;
    static const KRStringC s_hardEdgesMapId;
    static const KRStringC s_subdEdgeCreasingMapId;
    static const KRStringC s_triangulationEdgesMapId;
    static const KRStringC s_smoothingGroupsMapId;
    static const KRStringC s_materialIdsMapId;
    static const KRStringC s_visibilityMapId;
    // Passed as the id of transferMapFromOther, this very object (compared by
    // identity, not by its empty text) asks for every map of the target.
    static const KRStringC s_allMapsId;

    static constexpr unsigned int kMapsChangedCode = krFourCharCode("Maps");
    static constexpr unsigned int kCurrentMapChangedCode = krFourCharCode("cMap");
    static constexpr unsigned int kMapContentChangedCode = krFourCharCode("MapC");

    // Display-mode bits.
    static constexpr int kShowPolygroupsFlag = 0x1;
    static constexpr int kShowHardEdgesFlag = 0x2;
    static constexpr int kShowMaskFlag = 0x4;
    static constexpr int kShowVertexColorsFlag = 0x8;

    KRMeshMaps();
    explicit KRMeshMaps(KR3DShape* owner);
    // A deep copy: the same owner, selection, display mode, coloured map, extra
    // ids and colour flag, over clones of other's maps (never other's maps
    // themselves).
    KRMeshMaps(const KRMeshMaps& other);
    KRMeshMaps& operator=(const KRMeshMaps&) = delete;
    ~KRMeshMaps() override;

    void setOwner(KR3DShape* owner) { m_owner = owner; }
    KR3DShape* getOwner() const { return m_owner; }

    // ---- Whole content (no signal) ----
    // Clones of other's maps, other's selection (pointing at the clones) and
    // display mode; the colours become stale. The owner and the extra ids stay.
    void copy(const KRMeshMaps& other);
    // Exchanges maps, selection, display mode and coloured map; owners and
    // extra ids stay, and this container's colours become stale.
    void swap(KRMeshMaps& other);
    // Destroy every map and reset the selection.
    void clear();
    void releaseMemory();
    long long getMemoryUsed() const;
    long long getDynMemoryUsed() const;

    // ---- Lookups ----
    int getNumMaps() const { return static_cast<int>(m_maps.size()); }
    KRMeshMapBase* getMap(int index) const { return m_maps[index]; }
    // The first map with the id (any target) / with the id and the target;
    // -1 or null when there is none.
    int findMapIndex(const KRStringC& id) const;
    int findMapIndex(const KRStringC& id, int target) const;
    KRMeshMapBase* findMap(const KRStringC& id) const;
    KRMeshMapBase* findMap(const KRStringC& id, int target) const;
    KRMeshBoolMap* findBoolMap(const KRStringC& id, int target) const;
    // Append every map of the target, in list order (out is not emptied).
    void getMapsByTarget(KRArray<const KRMeshMapBase*>& out, int target) const;
    void getMapsByTarget(KRArray<KRMeshMapBase*>& out, int target);
    bool hasMapsByTarget(int target) const;
    int getNumMapsByTarget(int target) const;
    // The values of the first map with the id when it is a KRMeshMap<T>.
    template <typename T>
    const KRArray<T>* getMapArray(const KRStringC& id) const;

    // ---- Creating maps and installing values ----
    // The map of the id and target when it is a KRMeshMap<T>; a map of another
    // kind there is deleted and a new empty map of the kind appended.
    template <typename T>
    KRMeshMap<T>* getOrCreateMap_internal(const KRStringC& id, int target, bool* created);
    KRMeshBoolMap* getOrCreateBoolMap_internal(const KRStringC& id, int target, bool* created);
    template <typename T>
    KRMeshMap<T>* easySwapMap_internal(const KRStringC& id, KRArray<T>& values, int target,
                                       const KRSetMeshMapOptions* options);
    template <typename T>
    KRMeshMap<T>* easySwapMap(const KRStringC& id, KRArray<T>& values, int target, const KRSetMeshMapOptions* options);
    // Without an owner mesh the flags are installed without a size test, on
    // the target as given.
    KRMeshBoolMap* easySwapBoolMap_internal(const KRStringC& id, KRBoolArray& flags, int target,
                                            const KRSetMeshMapOptions* options);
    KRMeshBoolMap* easySwapBoolMap(const KRStringC& id, KRBoolArray& flags, int target,
                                   const KRSetMeshMapOptions* options);
    // easySwapBoolMap on a copy: the caller's flags stay.
    KRMeshBoolMap* easySetBoolMap(const KRStringC& id, const KRBoolArray& flags, int target,
                                  const KRSetMeshMapOptions* options);
    // Appends a map the caller made; the container takes it. Null is ignored.
    void addMap_internal(KRMeshMapBase* map);

    // ---- Deleting maps ----
    // Removes and destroys the map at index, with the side effects of its id;
    // no signal. An index outside the list does nothing.
    void deleteMap_internal(int index);
    void deleteMap(int index);
    void deleteMap(const KRStringC& id);
    void deleteMap(const KRStringC& id, int target);
    void deleteMapsByTarget(int target);
    // Every map, one 'Maps' signal; the argument has no effect.
    void removeAllMaps(int unused);
    // The maps of a target (-1: all), no signal, no side effects; the
    // selection is reset.
    void removeAllMaps_internal(int target);
    // Deletes the first map of the id (and the target unless it is 0), handing
    // its values (and category) to the caller when it is of the kind asked.
    template <typename T>
    void deleteMapExtractData_internal(const KRStringC& id, KRArray<T>& out, int target, KRStringC* category);
    void deleteBoolMapExtractData_internal(const KRStringC& id, KRBoolArray& out, int target, KRStringC* category);
    void deleteBoolMapExtractData(const KRStringC& id, KRBoolArray& out, int target);

    // ---- Map properties (true when a map was found) ----
    bool easySetCategory(const KRStringC& id, const KRStringC& category);
    // text is UTF-8.
    bool easySetDescription(const KRStringC& id, const KRStringC& text);
    bool easySetLogScaleColors(const KRStringC& id, bool on);
    bool easySetMinMaxValueForColors(const KRStringC& id, float min, float max);
    bool easySetCategory_LastMap(const KRStringC& category);
    bool easySetDescription_LastMap(const KRStringC& text);

    // ---- Current and selected maps ----
    KRStringC getCurrentMapId() const { return m_currentMapIds[0]; }
    const KRMeshMapBase* getCurrentMap() const { return m_currentMaps[0]; }
    KRMeshMapBase* getCurrentMapForModif() { return m_currentMaps[0]; }
    const KRArray<KRStringC>& getCurrentMapIds() const { return m_currentMapIds; }
    const KRArray<KRMeshMapBase*>& getSelectedMaps() const { return m_currentMaps; }
    void setCurrentMap(const KRMeshMapBase* map);
    void setCurrentMapId(const KRStringC& id);
    void setSelectedMaps(const KRArray<KRMeshMapBase*>& maps);
    // Empties every slot whose id no map carries.
    void checkCurrentDataId();
    // Points each slot at the first map of its id.
    void __updateCurMapPtrs();

    // ---- Display mode and colours ----
    int getDisplayModeFlags() const { return m_displayModeFlags; }
    void setDisplayModeFlags(int flags);
    void setDisplayModeFlag(int mask, bool on);
    bool getColorsNeedUpdate() const { return m_colorsNeedUpdate; }
    void setColorsNeedUpdate(bool on) { m_colorsNeedUpdate = on; }
    const KRMeshMapBase* getColoredMap() const { return m_coloredMap; }
    void setColoredMap(const KRMeshMapBase* map) { m_coloredMap = map; }
    // Recomputes the mesh's display colours from the first displayable
    // selected map (or the polygon groups) when they are stale.
    void updateMeshColors();
    // After the listed elements of a face or vertex current map changed.
    void partialUpdateMeshColors(const KRArray<int>& items);
    // One colour per element of the map; false for boolean maps, maps
    // without colour rule and a null map.
    bool computeColors_Generic(KRArray<KRColor4ub>& colors, const KRMeshMapBase* map) const;
    bool computeColors_Generic(KRArray<KRColor4ub>& colors, const KRStringC& id) const;
    bool partialUpdateColors_Generic(KRArray<KRColor4ub>& colors, const KRMeshMapBase* map,
                                     const KRArray<int>& items) const;
    bool computeIndexedColors_Generic(KRArray<KRColor4ub>&, KRArray<int>&, const KRMeshMapBase*) const { return false; }
    // Explicit colours (colour mode 6) on a boolean map, not of edge uses.
    void easySetColorForBoolMap(KRMeshBoolMap* map, const KRColor4ub& unsetColor, const KRColor4ub& setColor);
    void easySetColor_LastBoolMap(const KRColor4ub& unsetColor, const KRColor4ub& setColor);

    // Map ids stored with the container by the scene file.
    const KRArray<KRStringC>& getExtraMapIds() const { return m_extraMapIds; }
    KRArray<KRStringC>& getExtraMapIdsForModif() { return m_extraMapIds; }

    // ---- Signals (to the owner's scene object; nothing outside a scene) ----
    void fireMapsModif(unsigned int code);
    void fireMapContentModif(const KRMeshMapBase* map);

    // ---- Change hooks ----
    void _polygroupsMapChanged();
    void _visibilityMapChanged();
    void _polypaintingMapChanged();
    void _masksMapChanged();

    // ---- Sizes (0 and false without an owner mesh) ----
    int getTargetTypeFromMesh(int count) const;
    bool checkDataSize(int target, int count, const KRStringC& id) const;
    bool checkAllMapsSize() const;
    bool checkMapSize(const KRMeshMapBase* map) const;
    bool checkMapSize(const KRMeshMapBase* map, const KR3DShape* shape) const;
    void removeAllBadSizedMaps();

    // ---- Single maps and groups between containers ----
    // A copy of the map (none with a remap), appended; 'Maps' in every case.
    KRMeshMapBase* copyMap(const KRMeshMapBase& map, const KRArray<int>* toOld);
    KRMeshMapBase* copyMap(const KRMeshMaps& other, const KRStringC& id, const KRArray<int>* toOld);
    // Rebuilt copies of every map of the target of other. A count of -1 is
    // the owner's vertex count for vertex maps (and its face count for face
    // maps in the filter form); maps whose count stays unknown are not added.
    void addMapsFromOtherWithOtherToThis(const KRMeshMaps& other, int target, KRStaticArray<const int> otherToThis,
                                         int count);
    void addMapsFromOtherWithThisToOther(const KRMeshMaps& other, int target, KRStaticArray<const int> thisToOther);
    void addMapsFromOtherWithBoolArray(const KRMeshMaps& other, int target, const KRBoolArray& filter, bool keep,
                                       int count);
    // Takes a map out of the list and hands it, owned, to the caller.
    KRMeshMapBase* extractMap(int index);
    KRMeshMapBase* extractMap(const KRStringC& id);
    KRMeshMapBase* extractMap(const KRStringC& id, int target);
    // Moves or copies the first map of the id and target (-1: any); with
    // s_allMapsId every map of the target, answering false.
    bool transferMapFromOther(KRMeshMaps& other, const KRStringC& id, int target, bool move);
    void transferMapsFromOther(KRMeshMaps& other, int target, bool move);

    // ---- Topology changes ----
    // After the owner's face storage replaced its arrays.
    void applyMeshTopoModif(KRTopoModif& notice);
    // After the owner's topological edit.
    void applyMeshTopoModif(KRMeshTopoModifData& edit);

    // ---- Standard maps: hard edges ----
    // The per-edge (per-edge-use) hard-edge map; with convert, made from the
    // other form and installed when missing (both forms then exist).
    KRMeshBoolMap* getHardEdges_AsEdgeMap(bool convert) const;
    const KRBoolArray* getHardEdges_AsEdge(bool convert) const;
    KRMeshBoolMap* getHardEdges_AsEdgeUseMap(bool convert) const;
    const KRBoolArray* getHardEdges_AsEdgeUse(bool convert) const;
    // The stored flags of the form, or the other form converted into out
    // (nothing installed); null without hard edges or owner mesh.
    const KRBoolArray* getHardEdges_AsEdge(KRBoolArray& out) const;
    const KRBoolArray* getHardEdges_AsEdgeUse(KRBoolArray& out) const;
    bool hasSomeHardEdges() const;
    bool hasHardEdgesMap() const;
    // Keep one form only (made from the other when missing); true when the
    // form to drop existed and was dropped.
    bool convertHardEdgesAsEdgeOnly() const;
    bool convertHardEdgesAsEdgeUseOnly() const;
    // Both uses of every hard edge set in the per-edge-use form.
    bool consolidateHardEdgesAsEdgeUseMap(bool alsoPerEdge);
    // Installs hard edges in the form of target (5 or 7) and drops the other
    // form, in one undo step; false, nothing changed, when the flags are
    // refused.
    bool swapHardEdges(KRBoolArray& flags, int target);

    // ---- Standard maps: visibility ----
    KRMeshBoolMap* getVisibilityMap() const;
    const KRBoolArray* getVisibility() const;
    KRMeshBoolMap* swapVisibility(KRBoolArray& flags);

    // ---- Standard maps: faces ----
    KRMeshMap<int>* swapPolygroups(KRArray<int>& values, bool makeCurrent);
    // The values widened to int; the caller's array is not changed.
    KRMeshMap<int>* setPolygroups(const KRArray<unsigned short>& values, bool makeCurrent);
    KRMeshMap<int>* swapMaterialIds(KRArray<int>& values, bool makeCurrent);
    KRMeshMap<unsigned int>* swapSmoothingGroups(KRArray<unsigned int>& values, bool makeCurrent);
    bool hasAtLeast2Polygroups() const;

    // ---- Standard maps: edges ----
    KRMeshMap<float>* swapSubDEdgeCreasing(KRArray<float>& values);
    KRMeshBoolMap* getTriangulationEdgeUseFlagsMap() const;
    // Creates nothing either.
    KRMeshBoolMap* getTriangulationEdgeUseFlagsMap_CreateIfNone() const;
    const KRBoolArray* getTriangulationEdgeUseFlags() const;
    bool hasTriangulationEdgeUseFlagsMap() const;

    // ---- Materials the material ids index (shared references) ----
    const KRArray<KRCountedPtr<KRMaterial>>& getMeshMaterials() const { return m_meshMaterials; }
    void setMeshMaterials(const KRArray<KRCountedPtr<KRMaterial>>& materials);
    void setMeshMaterials(const KRArray<KRMaterial*>& materials);

    // ---- Boolean maps by id ----
    // Flags for the vertices (2), edges (5) or faces (1) of the owner mesh,
    // set at the listed indices; null for another target or without owner.
    KRMeshBoolMap* easySetBoolMapFromIndices(const KRStringC& id, KRStaticArray<const int> indices, int target,
                                             const KRSetMeshMapOptions* options);
    const KRBoolArray* getBoolMapArray(const KRStringC& id) const;
    // out flags the values above threshold of the first map of the id when it
    // is a KRMeshMap<T>; false, out untouched, otherwise.
    template <typename T>
    static bool _getBoolMapAsBoolArray(KRBoolArray& out, const KRStringC& id, const KRMeshMaps& maps, T threshold);
    bool getBoolMapAsBoolArray(KRBoolArray& out, const KRStringC& id) const;

    // ---- Display queries ----
    bool polygroupsDisplayed() const;
    bool edgeCreaseDisplayed() const;

private:
    KRMesh* getOwnerMesh() const;
    // The undo hooks when this install must go through an undo item: the
    // owner is a mesh in a scene (typed maps also need a recording stack).
    KRMeshMapsUndoHooks* undoHooksForInstall(bool typedMap) const;
    // Shared by the map kinds X (KRMeshMap<T>, KRMeshBoolMap) and their value
    // arrays V.
    template <typename X>
    X* getOrCreateOfKind(const KRStringC& id, int target, bool* created);
    // Steps common to every direct install: get or create, drop the cached
    // statistics, swap, category, signals.
    template <typename X, typename V>
    X* installValues(const KRStringC& id, V& values, int target, const KRSetMeshMapOptions* options);
    template <typename X, typename V>
    X* installThroughUndo(KRMeshMapsUndoHooks& hooks, const KRStringC& id, V& values, int target,
                          const KRSetMeshMapOptions* options);
    template <typename X, typename V>
    void extractValuesAndDelete(const KRStringC& id, V& out, int target, KRStringC* category);
    // target, deduced when 0, when count fits it; 0 when refused.
    int checkedTarget(int target, long long count, const KRStringC& id) const;
    void applyOptions(KRMeshMapBase& map, const KRSetMeshMapOptions* options) const;
    // The colour and cache consequences of new values in a typed map.
    void onTypedValuesInstalled(const KRMeshMapBase& map);
    // Erases the selected slots pointing at map (or, with id, naming it); each
    // erasure makes the colours stale. Keeps at least one slot.
    void eraseSelectedSlots(const KRMeshMapBase* map, const KRStringC* id);
    void resetSelection();
    void markColorsIfCurrent(const KRMeshMapBase* map);
    // Removal during a topology notice: 'Maps' per map.
    void removeForTopoNotice(int index);
    // Removal during a topological edit: no 'Maps', no id side effects.
    void dropForTopoEdit(int index);
    void applyVertexEdit(int index, KRMeshTopoModifData& edit, int numVertices);
    template <typename Build>
    void addRebuiltMaps(const KRMeshMaps& other, int target, Build build);
    int ownerCountFor(int target, int count, bool facesToo) const;
    KRMeshBoolMap* getHardEdgesForm(int target, bool convert) const;
    const KRBoolArray* getHardEdgesFormInto(int target, KRBoolArray& out) const;
    bool keepOnlyHardEdgesForm(int target) const;
    // The other hard-edge form's flags converted to the form of target.
    bool convertHardEdges(KRBoolArray& out, int target, const KRBoolArray& otherForm) const;
    // The display-colour rules of the map kinds.
    bool computePolygroupColors(KRArray<KRColor4ub>& colors, const KRArray<int>& values) const;
    bool installMapColors(KRColoredMesh& mesh, const KRMeshMapBase& map);
    template <typename T>
    KRMeshMap<T>* swapFaceMap(const KRStringC& id, KRArray<T>& values, bool makeCurrent);

    KRArray<KRMeshMapBase*> m_maps;
    KR3DShape* m_owner = nullptr;
    KRArray<KRStringC> m_currentMapIds;
    KRArray<KRMeshMapBase*> m_currentMaps;
    int m_displayModeFlags = kShowPolygroupsFlag | kShowHardEdgesFlag;
    const KRMeshMapBase* m_coloredMap = nullptr;
    KRArray<KRStringC> m_extraMapIds;
    bool m_colorsNeedUpdate = true;
    KRArray<KRCountedPtr<KRMaterial>> m_meshMaterials;
};
