/*
 * Gives a scene node its tree links, its attributes and materials, and its matrices. Attributes
 * and materials aren't stored in the node: each query walks the scene's connections to the node's
 * ID again, so a new or cut connection shows at the next call. Parent and child pointers are kept
 * apart from those connections, and the global transform climbs the parent pointers. Transforms
 * and visibility are computed on demand from the property getters of the base class, with neutral
 * defaults for absent entries.
 */
#include "framework3d/io/fbx/KRFbxNode.h"

#include "framework/math/KRMatrixCode.h"
#include "framework3d/io/fbx/KRFbxElement.h"
#include "framework3d/io/fbx/KRFbxMesh.h"
#include "framework3d/io/fbx/KRFbxScene.h"
#include "framework3d/io/fbx/KRFbxSurfaceMaterial.h"

namespace {

// Pi / 180: the node's angles are in degrees, while the rotation functions are given radians.
constexpr double kDegreesToRadians = 0.017453292519943295;

KRMatrix4d multiply(const KRMatrix4d& a, const KRMatrix4d& b) {
    KRMatrix4d out;
    KRMatrixCode::multAffineMatrices(out.m, a.m, b.m);
    return out;
}

KRMatrix4d translation(const KRVec3d& t) { return KRMatrix4d::translation(t); }

// Undoes translation(t); the two are used as a pair around a rotation or scaling to make it act
// about a pivot.
KRMatrix4d inverseTranslation(const KRVec3d& t) { return KRMatrix4d::translation(KRVec3d(-t.x, -t.y, -t.z)); }

// The rotation of Euler angles in degrees applied in the order given (0
// XYZ, 1 XZY, 2 YZX, 3 YXZ, 4 ZXY, 5 ZYX; the spheric order 6 as XYZ).
KRMatrix4d rotation(const KRVec3d& degrees, int order) {
    // Each row lists the axes in the order they are applied, so order 2 turns about Y, then Z,
    // then X. An order outside 0 to 5 falls back to row 0, which is how 6 becomes XYZ.
    static const int kAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    const int* axes = kAxes[(order >= 0 && order < 6) ? order : 0];
    const double angles[3] = {degrees.x * kDegreesToRadians, degrees.y * kDegreesToRadians,
                              degrees.z * kDegreesToRadians};
    KRMatrix4d r;
    // Each later rotation is multiplied on the left, outside the earlier ones. The angle is picked
    // by axis, not by step: order 5 starts with Z and uses degrees.z, even though i is 0.
    for (int i = 0; i < 3; ++i) {
        const int axis = axes[i];
        if (axis == 0) {
            KRMatrixCode::multLeftByRotateX(r.m, angles[0]);
        } else if (axis == 1) {
            KRMatrixCode::multLeftByRotateY(r.m, angles[1]);
        } else {
            KRMatrixCode::multLeftByRotateZ(r.m, angles[2]);
        }
    }
    return r;
}

// For a pure rotation the transpose is the inverse, so no general inversion is needed. It doesn't
// hold for a matrix with scaling. The copy is there because transpose3 works in place.
KRMatrix4d transposed(const KRMatrix4d& r) {
    KRMatrix4d t = r;
    t.transpose3();
    return t;
}

}  // namespace

KRFbxNode::KRFbxNode(KRFbxScene& scene, KRFbxElement* model) : KRFbxObject(scene, model) {}

// Sets both directions of the link together. The child isn't taken out of an earlier parent's
// list, and the chain must stay free of cycles, or evaluateGlobalTransform would never end.
// Neither pointer owns its node.
void KRFbxNode::attachChild(KRFbxNode* child) {
    child->m_parent = this;
    m_children.push_back(child);
}

// Keeps the sources whose class is a geometry or a node attribute, so connected materials and
// child models are left out. Without an element the ID would be just 0, so the scene isn't asked.
std::vector<KRFbxObject*> KRFbxNode::attributes() const {
    std::vector<KRFbxObject*> found;
    if (!getElement()) {
        return found;
    }
    for (KRFbxObject* source : getScene().getSources(getUniqueID(), nullptr)) {
        const std::string className = source->getClassName();
        if (className == "Geometry" || className == "NodeAttribute") {
            found.push_back(source);
        }
    }
    return found;
}

int KRFbxNode::getNodeAttributeCount() const { return static_cast<int>(attributes().size()); }

// The index counts attributes only, not all connections, and is valid only until the node's
// connections change. Out of range gives null.
KRFbxObject* KRFbxNode::getNodeAttributeByIndex(int index) const {
    const std::vector<KRFbxObject*> found = attributes();
    return (index >= 0 && index < static_cast<int>(found.size())) ? found[static_cast<size_t>(index)] : nullptr;
}

// Class and subclass decide together: "Mesh" counts only on a "Geometry", "Light" only on another
// class. The match is exact, and anything unlisted is kUnknown. "LimbNode", "Limb" and "Root" all
// give kSkeleton.
int KRFbxNode::getAttributeType(const KRFbxObject& attribute) {
    const std::string sub = attribute.getSubClass();
    if (attribute.getClassName() == "Geometry") {
        if (sub == "Mesh") {
            return kMesh;
        }
        if (sub == "NurbsCurve") {
            return kNurbsCurve;
        }
        if (sub == "Line") {
            return kLine;
        }
        if (sub == "NurbsSurface") {
            return kNurbsSurface;
        }
        if (sub == "Nurb") {
            return kNurbs;
        }
        if (sub == "Patch") {
            return kPatch;
        }
        if (sub == "Shape") {
            return kShape;
        }
        return kUnknown;
    }
    static const std::pair<const char*, int> kKinds[] = {{"Null", kNull},
                                                         {"Light", kLight},
                                                         {"Camera", kCamera},
                                                         {"LimbNode", kSkeleton},
                                                         {"Limb", kSkeleton},
                                                         {"Root", kSkeleton},
                                                         {"Marker", kMarker},
                                                         {"CameraSwitcher", kCameraSwitcher},
                                                         {"CameraStereo", kCameraStereo},
                                                         {"LodGroup", kLodGroup},
                                                         {"SubDiv", kSubDiv}};
    for (const auto& kind : kKinds) {
        if (sub == kind.first) {
            return kind.second;
        }
    }
    return kUnknown;
}

KRFbxMesh* KRFbxNode::getMesh() const {
    for (KRFbxObject* attribute : attributes()) {
        if (KRFbxMesh* mesh = dynamic_cast<KRFbxMesh*>(attribute)) {
            return mesh;
        }
    }
    return nullptr;
}

// The attribute is the source and the node the destination, the direction in which attributes()
// looks it up.
void KRFbxNode::setNodeAttribute(KRFbxObject& attribute) {
    getScene().connect(attribute.getUniqueID(), getUniqueID(), nullptr);
}

void KRFbxNode::removeNodeAttribute(KRFbxObject& attribute) {
    getScene().disconnect(attribute.getUniqueID(), getUniqueID());
}

// Other sources are skipped without taking up an index: with a mesh, material A and material B
// connected in that order, A is 0 and B is 1.
std::vector<KRFbxSurfaceMaterial*> KRFbxNode::getMaterials() const {
    std::vector<KRFbxSurfaceMaterial*> materials;
    if (!getElement()) {
        return materials;
    }
    for (KRFbxObject* source : getScene().getSources(getUniqueID(), nullptr)) {
        if (KRFbxSurfaceMaterial* material = dynamic_cast<KRFbxSurfaceMaterial*>(source)) {
            materials.push_back(material);
        }
    }
    return materials;
}

int KRFbxNode::getMaterialCount() const { return static_cast<int>(getMaterials().size()); }

// Collects the whole list for one entry; in a loop, call getMaterials once instead.
KRFbxSurfaceMaterial* KRFbxNode::getMaterial(int index) const {
    const std::vector<KRFbxSurfaceMaterial*> materials = getMaterials();
    return index >= 0 && static_cast<size_t>(index) < materials.size() ? materials[static_cast<size_t>(index)]
                                                                       : nullptr;
}

void KRFbxNode::addMaterial(KRFbxSurfaceMaterial& material) {
    getScene().connect(material.getUniqueID(), getUniqueID(), nullptr);
}

// A node without the entry counts as visible, and so does any value but zero. Parents aren't
// consulted.
bool KRFbxNode::getVisibility() const { return getDouble("Visibility", 1.0) != 0.0; }

void KRFbxNode::setVisibility(bool visible) {
    if (getElement()) {
        setDouble("Visibility", visible ? 1.0 : 0.0, "Visibility", "", "A");
    }
}

// The rightmost factor acts first on a point, so the order of the multiplications below is part of
// the result. With a scaling pivot of (1,0,0), a scaling of 2 and all else neutral, the point
// (3,0,0) goes to 2, then 4, then 5, while the pivot itself stays at 1.
KRMatrix4d KRFbxNode::evaluateLocalTransform() const {
    if (!getElement()) {
        return KRMatrix4d();
    }
    const KRVec3d zero(0.0, 0.0, 0.0);
    const KRVec3d one(1.0, 1.0, 1.0);
    const bool rotationActive = getInt("RotationActive", 0) != 0;
    const KRMatrix4d r = rotation(getVector("Lcl Rotation", zero), getInt("RotationOrder", 0));
    const KRMatrix4d preRotation = rotationActive ? rotation(getVector("PreRotation", zero), 0) : KRMatrix4d();
    const KRMatrix4d postRotation = rotationActive ? rotation(getVector("PostRotation", zero), 0) : KRMatrix4d();
    const KRVec3d rotationPivot = getVector("RotationPivot", zero);
    const KRVec3d scalingPivot = getVector("ScalingPivot", zero);
    KRMatrix4d m = translation(getVector("Lcl Translation", zero));
    m = multiply(m, translation(getVector("RotationOffset", zero)));
    m = multiply(m, translation(rotationPivot));
    m = multiply(m, preRotation);
    m = multiply(m, r);
    // Transposed because the chain needs the inverse of the post-rotation.
    m = multiply(m, transposed(postRotation));
    m = multiply(m, inverseTranslation(rotationPivot));
    m = multiply(m, translation(getVector("ScalingOffset", zero)));
    m = multiply(m, translation(scalingPivot));
    // The fallback is one, not zero: a missing scaling must not collapse the node to a point.
    m = multiply(m, KRMatrix4d::scale(getVector("Lcl Scaling", one)));
    m = multiply(m, inverseTranslation(scalingPivot));
    return m;
}

// Recurses to the top of the tree and caches nothing, so a changed ancestor takes effect at once,
// but the cost grows with depth on every call.
KRMatrix4d KRFbxNode::evaluateGlobalTransform() const {
    const KRMatrix4d local = evaluateLocalTransform();
    return m_parent ? multiply(m_parent->evaluateGlobalTransform(), local) : local;
}

// Scaling acts first, then the rotation (XYZ, whatever the node's own order), then the
// translation: scaling 2 and translation (1,0,0) take (3,0,0) to (7,0,0). Neither of the other
// evaluate methods includes it, so a caller placing geometry multiplies it in on the right of the
// global transform.
KRMatrix4d KRFbxNode::evaluateGeometricTransform() const {
    if (!getElement()) {
        return KRMatrix4d();
    }
    const KRVec3d zero(0.0, 0.0, 0.0);
    KRMatrix4d m = translation(getVector("GeometricTranslation", zero));
    m = multiply(m, rotation(getVector("GeometricRotation", zero), 0));
    return multiply(m, KRMatrix4d::scale(getVector("GeometricScaling", KRVec3d(1.0, 1.0, 1.0))));
}

// Pivots, offsets and pre- and post-rotations stay as they are, so evaluateLocalTransform gives
// plain T * R * S of these values only when those are neutral. The node must have an element to
// write to.
void KRFbxNode::setLocalTransform(const KRVec3d& translationValue, const KRVec3d& rotationDegrees,
                                  const KRVec3d& scaling, int rotationOrder) {
    setVector("Lcl Translation", translationValue, "Lcl Translation", "", "A");
    setVector("Lcl Scaling", scaling, "Lcl Scaling", "", "A");
    setInt("RotationOrder", rotationOrder, "enum", "", "");
    setVector("Lcl Rotation", rotationDegrees, "Lcl Rotation", "", "A");
}
