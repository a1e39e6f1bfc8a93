#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRBoolArray.h"
#include "framework/core/KRStaticArray.h"
#include "framework/math/KRMatrix4f.h"
#include "framework/math/KRPlane.h"
#include "framework/math/KRVec3f.h"
#include "framework3d/mesh/KRMeshCacheBase.h"
#include "framework3d/mesh/KRTopoItem.h"

class KRMesh;
struct KRStartingFromEdgeSymmetryResult;

// The mirror symmetry of one mesh: the plane (normal, a point, the plane
// equation, the mirror and projection matrices) and the mirror partner of
// every vertex, edge and face, with the side of the plane each lies on.
//
// Mirror maps: entry i is the mirror of element i, -1 when it has none, i
// itself for an element on the plane (a face the plane cuts in two). The maps
// are symmetric. The up side is the side the plane normal points to. Side
// answers: 1 up, 0 the other side, 2 on the plane (or both sides), -1
// undefined.
//
// build() detects the symmetry (topologically first, from the connectivity;
// geometrically by sweeping the vertices along the normal otherwise). Edge
// mirrors, face mirrors and the list of edges on the plane are completed on
// first demand, remembered by flag bits; the const queries that complete
// them write into the cache. Outside algorithms (the split into charts, the
// mirror-and-weld) can also hand over maps themselves: the user mode says
// who defined the maps and what clearing keeps of them.
//
// A plane always has a unit normal: the arbitrary-plane setting is
// normalised by its setter, and a detection that cannot tell a direction
// finds no symmetry rather than a degenerate plane.
class KRMeshSymmetryCache : public virtual KRMeshCacheBase {
    KR_TYPED_DECLARE();

public:
    static constexpr int kEdgesCompleteFlag = 0x20;
    static constexpr int kFacesCompleteFlag = 0x40;
    static constexpr int kPlaneEdgesBuiltFlag = 0x80;

    // User modes.
    static constexpr int kAutomaticMode = 0;
    static constexpr int kKeepPlaneMode = 1;
    static constexpr int kGivenVerticesMode = 2;
    static constexpr int kDerivedMode = 3;
    static constexpr int kMirroredMeshMode = 4;
    static constexpr int kHalfMeshMode = 5;

    // The maps handed over for a half mesh; each non-null array is exchanged.
    struct SymHalfMeshData {
        KRArray<int>* symVertices = nullptr;
        KRArray<int>* symEdges = nullptr;
        KRArray<int>* symFaces = nullptr;
        KRArray<int>* symPlaneEdges = nullptr;
    };

    // Limits of the candidate start edges of one pass of the topological
    // search: score in (lowerScore, upperScore], largest axis component of
    // the edge direction, largest offset from the box centre (both relative).
    struct ProbaScope {
        float lowerScore;
        float upperScore;
        float maxAxisComponent;
        float maxOffset;
    };

    KRMeshSymmetryCache();
    // Flags, build time, settings and results; not the mesh nor the work
    // flags.
    KRMeshSymmetryCache(const KRMeshSymmetryCache& other);
    KRMeshSymmetryCache& operator=(const KRMeshSymmetryCache& other);
    ~KRMeshSymmetryCache() override;

    // ---- Cache contract ----
    void build() override;
    void clear() override { clearCache(); }
    void clearCache() override;
    // Clears the vertex part and / or the other parts, as the user mode
    // allows; the validity bit stays.
    void clearCache(bool vertexPart, bool otherParts);
    void releaseMemory() override;
    long long getMemoryUsed() const override;
    long long getDynMemoryUsed() const override;
    void onApplyMeshTopoModif(KRMeshTopoModifData& edit) override;

    void copy(const KRMeshSymmetryCache& other);
    // The settings only.
    void copyInputs(const KRMeshSymmetryCache& other, bool unused);
    void swap(KRMeshSymmetryCache& other);
    // The maps agree with the mesh's counts and with each other.
    bool checkCacheIntegrity(bool unused) const;

    // ---- Settings ----
    void setSymmetryEnabled(bool on) { m_symmetryEnabled = on; }
    bool isSymmetryEnabled() const { return m_symmetryEnabled; }
    void setInputTopologicalFlag(bool on) { m_inputTopologicalFlag = on; }
    bool getInputTopologicalFlag() const { return m_inputTopologicalFlag; }
    void setInputSymmetryPlaneAxis(int axis) { m_inputSymmetryPlaneAxis = axis; }
    int getInputSymmetryPlaneAxis() const { return m_inputSymmetryPlaneAxis; }
    // The normal of an arbitrary plane, stored normalised. A normal that
    // cannot be normalised (zero, tiny, not finite) is refused: false, the
    // setting unchanged.
    bool setInputSymmetryPlaneAxisVec(const KRVec3f& normal);
    // Back to the coordinate-axis forms of detection.
    void clearInputSymmetryPlaneAxisVec() { m_inputSymmetryPlaneAxisVec = KRVec3f::s_zero; }
    const KRVec3f& getInputSymmetryPlaneAxisVec() const { return m_inputSymmetryPlaneAxisVec; }
    void setInputSymmetryPlane_Center(const KRVec3f& center) { m_inputSymmetryPlaneCenter = center; }
    const KRVec3f& getInputSymmetryPlaneCenter() const { return m_inputSymmetryPlaneCenter; }
    void setInputSymmetryPlane_CenterToBBox(bool on) { m_inputCenterToBBox = on; }
    bool getInputSymmetryPlane_CenterToBBox() const { return m_inputCenterToBBox; }
    void setUserMode(int mode) { m_userMode = mode; }
    int getUserMode() const { return m_userMode; }
    void setTolerance(float tolerance) { m_tolerance = tolerance; }
    float getTolerance() const { return m_tolerance; }
    void setToleranceFromBBox(const KRMesh& boxed, float factor);
    // Start edges of topological detection, also kept as vertex pairs that
    // survive topology edits. Nothing without a mesh.
    void setInputSymSourceEdges(const KRArray<int>& edges);
    const KRArray<int>& getInputSymSourceEdges() const { return m_inputSymSourceEdges; }
    const KRArray<int>& getInputSymSourceVtxCouples() const { return m_inputSymSourceVtxCouples; }
    // Both forms as a file stores them, taken as they are (the scene file's
    // reader; detection tests every index before it uses it).
    void setInputSymSources_internal(const KRArray<int>& edges, const KRArray<int>& couples) {
        m_inputSymSourceEdges = edges;
        m_inputSymSourceVtxCouples = couples;
    }

    // ---- Maps given from outside (the callers set the validity bit) ----
    void setUserPlaneDef(const KRVec3f& point, int axis);
    // Exchanges map and flags with the cache's; count >= 0 is the number of
    // mirrored vertices and means a symmetry, a negative count none.
    void setUserSymPointsDef(KRArray<int>& map, KRBoolArray& upFlags, int count);
    void setUserSymFacesDef(KRArray<int>& map, KRBoolArray& upFlags, int count);
    void setForSymHalfMesh(SymHalfMeshData& data, KRMesh* halfMesh);
    // For a triangulated copy of source's mesh that keeps its vertices.
    void validateTriMeshSymCacheFromMeshSymCache(const KRMeshSymmetryCache& source);

    // ---- Results ----
    bool hasSymmetry() const { return m_symmetryFound; }
    const KRVec3f& getSymmetryPlaneAxis() const { return m_symPlaneAxis; }
    const KRVec3f& getSymmetryPlaneCenter() const { return m_symPlaneCenter; }
    const KRPlane& getSymmetryPlane() const { return m_symPlane; }
    const KRMatrix4f& getSymMat() const { return m_symMat; }
    const KRMatrix4f& getProjMat() const { return m_projMat; }
    int getSymPlaneAxisIndex() const { return m_symPlaneAxisIndex; }
    // 0, 1, 2 for a normal of exactly +X, +Y, +Z; -1 otherwise.
    int getSymmetryPlaneType() const { return computePlaneType(m_symPlaneAxis); }
    static int computePlaneType(const KRVec3f& normal);
    const KRArray<int>& getSymVertices() const { return m_symVertices; }
    const KRBoolArray& getVertexUpFlags() const { return m_vertexUpFlags; }
    int getNumSymVertices() const { return m_numSymVertices; }
    int getNumSymFaces() const { return m_numSymFaces; }
    const float* getAxisSymRatios() const { return m_axisSymRatios; }
    float getSymVerticesRatio() const;
    float getSymFacesRatio() const;
    bool isFullTopoSym() const;
    // Completed first when not complete.
    const KRArray<int>& getSymEdgesInd() const;
    const KRArray<int>& getSymFacesInd() const;
    const KRArray<int>& getSymEdgesInd_() const { return m_symEdges; }
    const KRArray<int>& getSymFacesInd_() const { return m_symFaces; }
    const KRArray<int>& getSymPlaneEdges() const;
    const KRBoolArray& getFaceInUpRegion() const { return m_faceUpFlags; }
    // The mirror of a vertex, edge or face from the maps as they stand; the
    // undefined item when there is none.
    KRTopoItem getSymTopoItem(KRTopoItem item) const;

    // ---- Sides ----
    bool vertexInUpRegion(int v) const;
    int getVertexRegion(int v) const { return getVertexRegion(v, m_symVertices, m_vertexUpFlags); }
    static int getVertexRegion(int v, const KRArray<int>& map, const KRBoolArray& up);
    int getEdgeRegion(int e) const;
    int getFaceRegion(int f) const;
    int getPointRegion(const KRVec3f& p) const;
    bool vertexInUpRegion(const KRVec3f& p) const;
    void getPointsRegion(KRBoolArray& out, const KRArray<KRVec3f>& points) const;
    void getPointsType(KRArray<int>& out, const KRArray<KRVec3f>& points) const;
    static void computeRegion(KRBoolArray& out, const KRArray<KRVec3f>& points, int axis, const KRVec3f& center);
    static void computeRegion_Vec(KRBoolArray& out, const KRArray<KRVec3f>& points, const KRVec3f& normal,
                                  const KRVec3f& center);
    static int computePointRegion(const KRVec3f& p, int axis, const KRVec3f& center, float tolerance);
    static int computePointRegion_Vec(const KRVec3f& p, const KRVec3f& normal, const KRVec3f& center, float tolerance);
    static void computePointsType(KRArray<int>& out, const KRArray<KRVec3f>& points, int axis, const KRVec3f& center,
                                  float tolerance);
    static void computePointsType_Vec(KRArray<int>& out, const KRStaticArray<const KRVec3f>& points,
                                      const KRVec3f& normal, const KRVec3f& center, float tolerance);

    // ---- Corners of triangle meshes ----
    int getSymCorner(int c) const;
    void getSymCornersOfTri(int& c0, int& c1, int& c2, int t, const KRArray<int>& corners) const;

    // ---- Completion of the edge and face maps (false without a mesh) ----
    bool completeEdgesCache();
    bool completeFacesCache();
    void updateSymPlaneEdgesCache();
    void updateSymPlaneEdgesCache() const;

    // ---- Geometric detection ----
    static bool computeCacheForOneAxis(KRArray<int>& map, KRBoolArray& up, int& count,
                                       const KRStaticArray<const KRVec3f>& points, int axis, const KRVec3f& center,
                                       float tolerance);
    // The normal is normalised first; false for one that cannot be.
    static bool computeCacheForOneAxis_Vec(KRArray<int>& map, KRBoolArray& up, int& count,
                                           const KRStaticArray<const KRVec3f>& points, const KRVec3f& normal,
                                           const KRVec3f& center, float tolerance);
    bool computeBestSymmetryPlane(int& axis, KRVec3f& center, float& ratio, float* ratios, KRArray<int>& map,
                                  KRBoolArray& up);
    bool computeWithUserSymmetryPlane(float& ratio, KRArray<int>& map, KRBoolArray& up, int axis,
                                      const KRVec3f& center);
    bool computeWithUserSymmetryPlane_Vec(float& ratio, KRArray<int>& map, KRBoolArray& up, const KRVec3f& normal,
                                          const KRVec3f& center);
    bool completeCacheGeometrically();
    static void computeMatrices(KRMatrix4f& proj, KRMatrix4f& sym, int axis, const KRVec3f& center);
    // False, the matrices unchanged, for a normal that cannot be normalised.
    static bool computeMatrices(KRMatrix4f& proj, KRMatrix4f& sym, const KRVec3f& normal, const KRVec3f& center);

    // ---- Topological detection ----
    void computeSymmetry_GrowingFromCentralSpine();
    void findEdgesWithinProbaScope(const ProbaScope& scope, KRArray<int>* lists);
    void computeCentralSpine_StartingFromEdge(int edge, int axis, KRArray<KRTopoItem>& spine, KRBoolArray& sideFaces,
                                              int& switches);
    void calcRoopFromEdge(KRArray<KRTopoItem>& items, KRBoolArray& firstSide, KRBoolArray& secondSide, int& switches,
                          int edge, int axis, bool forward);
    void computeTopologicalSymmetry_StartingFromEdge(int edge, int axis, KRStartingFromEdgeSymmetryResult& result);
    // Installs the result and derives the plane from the paired positions;
    // false, leaving the cache without symmetry, when the pairs give no
    // direction.
    bool validateSymmetryFromEdgeResult(int edge, int axis, KRStartingFromEdgeSymmetryResult& result);

private:
    void copyResults(const KRMeshSymmetryCache& other);
    void resetPlane();
    // The plane equation and both matrices from a normal and a point.
    void setPlaneAndMatrices(const KRVec3f& normal, const KRVec3f& center);
    void setFailureState();
    void deriveToleranceIfUnset();
    bool buildGeometrically();
    void releaseArrays();
    bool ensureEdgesComplete() const;
    bool ensureFacesComplete() const;
    bool rebuildSourceEdgesFromCouples();
    void rebuildCouplesFromSourceEdges();
    // Topological detection helpers.
    void prepareWorkFlags();
    bool searchAutomatically(KRStartingFromEdgeSymmetryResult& best, int& bestEdge, int& bestAxis);
    bool deriveSymmetryPlane(int axis);

    // Settings.
    bool m_symmetryEnabled = false;
    bool m_inputTopologicalFlag = true;
    int m_inputSymmetryPlaneAxis = -1;
    KRVec3f m_inputSymmetryPlaneAxisVec;
    KRVec3f m_inputSymmetryPlaneCenter;
    bool m_inputCenterToBBox = true;
    KRArray<int> m_inputSymSourceEdges;
    KRArray<int> m_inputSymSourceVtxCouples;
    int m_userMode = kAutomaticMode;
    float m_tolerance = 0.0f;
    bool m_geometricFallback = false;
    float m_spineMaxAngle = 0.17453292f;

    // Results.
    int m_symPlaneAxisIndex = -1;
    KRVec3f m_symPlaneAxis;
    KRVec3f m_symPlaneCenter;
    KRMatrix4f m_symMat;
    KRMatrix4f m_projMat;
    KRPlane m_symPlane{KRVec3f(0.0f, 0.0f, 1.0f), 0.0f};
    KRArray<int> m_symVertices;
    KRBoolArray m_vertexUpFlags;
    KRArray<int> m_symEdges;
    KRArray<int> m_symPlaneEdges;
    KRArray<int> m_symFaces;
    KRBoolArray m_faceUpFlags;
    int m_numSymVertices = -1;
    int m_numSymFaces = -1;
    bool m_symmetryFound = false;
    float m_axisSymRatios[3] = {-1.0f, -1.0f, -1.0f};

    // Work flags of topological detection: edges walked along, edges crossed
    // and faces crossed by a spine during one build. Never copied, swapped or
    // counted.
    KRBoolArray m_spineEdgeFlags;
    KRBoolArray m_crossedEdgeFlags;
    KRBoolArray m_crossedFaceFlags;
};
