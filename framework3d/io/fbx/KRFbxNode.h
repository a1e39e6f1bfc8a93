#pragma once

#include "framework/math/KRMatrix4d.h"
#include "framework3d/io/fbx/KRFbxObject.h"

#include <vector>

class KRFbxMesh;
class KRFbxSurfaceMaterial;

// A node of an FBX scene (a "Model" element, or the root node, which has no
// element): its place in the node tree, its node attributes (geometries
// and node-attribute objects connected to it), its materials (in connection
// order, which the material indices of its mesh refer to), its visibility
// and its transforms.
//
// The local transform is evaluated from the node's properties as the format
// defines it: T * Roff * Rp * Rpre * R * Rpost^-1 * Rp^-1 * Soff * Sp * S *
// Sp^-1, R in the node's rotation order, the pre- and post-rotations (XYZ)
// only while "RotationActive" is set; the global transform is the parent's
// global transform times the local one. The geometric transform applies to
// the node's geometry only and is not inherited.
class KRFbxNode : public KRFbxObject {
public:
    // The SDK's attribute kinds this system distinguishes.
    enum AttributeType {
        kUnknown = 0,
        kNull = 1,
        kMarker = 2,
        kSkeleton = 3,
        kMesh = 4,
        kNurbs = 5,
        kPatch = 6,
        kCamera = 7,
        kCameraStereo = 8,
        kCameraSwitcher = 9,
        kLight = 10,
        kOpticalReference = 11,
        kOpticalMarker = 12,
        kNurbsCurve = 13,
        kTrimNurbsSurface = 14,
        kBoundary = 15,
        kNurbsSurface = 16,
        kShape = 17,
        kLodGroup = 18,
        kSubDiv = 19,
        kCachedEffect = 20,
        kLine = 21
    };

    KRFbxNode(KRFbxScene& scene, KRFbxElement* model);

    KRFbxNode* getParent() const { return m_parent; }
    int getChildCount() const { return static_cast<int>(m_children.size()); }
    KRFbxNode* getChild(int index) const { return m_children[static_cast<size_t>(index)]; }
    // Tree bookkeeping of the scene (no connection is changed).
    void attachChild(KRFbxNode* child);

    // ---- Attributes ----
    int getNodeAttributeCount() const;
    KRFbxObject* getNodeAttributeByIndex(int index) const;
    static int getAttributeType(const KRFbxObject& attribute);
    // The first mesh attribute; null when none.
    KRFbxMesh* getMesh() const;
    void setNodeAttribute(KRFbxObject& attribute);
    void removeNodeAttribute(KRFbxObject& attribute);

    // ---- Materials ----
    // The node's materials in connection order: one pass over its
    // connections, where getMaterial(i) makes one per call.
    std::vector<KRFbxSurfaceMaterial*> getMaterials() const;
    int getMaterialCount() const;
    KRFbxSurfaceMaterial* getMaterial(int index) const;
    void addMaterial(KRFbxSurfaceMaterial& material);

    // ---- Visibility and transforms ----
    bool getVisibility() const;
    void setVisibility(bool visible);
    KRMatrix4d evaluateLocalTransform() const;
    KRMatrix4d evaluateGlobalTransform() const;
    KRMatrix4d evaluateGeometricTransform() const;
    // Translation, Euler angles in degrees (in rotationOrder) and scaling.
    void setLocalTransform(const KRVec3d& translation, const KRVec3d& rotationDegrees, const KRVec3d& scaling,
                           int rotationOrder);

private:
    std::vector<KRFbxObject*> attributes() const;

    KRFbxNode* m_parent = nullptr;
    std::vector<KRFbxNode*> m_children;
};
