#pragma once

#include "framework/core/KRCountedPtr.h"
#include "framework3d/scene/KRMaterial.h"
#include "framework3d/scene/KRSODisplayOptions.h"
#include "framework3d/scene/KRSceneObject.h"

class KR3DShape;
class KRBasicMaterial;
class KRMesh;

// A scene object that carries geometry: access to its shape by level (-1 is
// the current level), the material it is shown with, its display options,
// its box, its description texts and its stored record.
//
// Record: the scene-object record, an int32 version (3), then blocs: 10 the
// shape's class name and, for a mesh, its mesh record; 20 the material's
// save index; 21 the display options; -1 the end. The reader stops and fails
// on a bloc header it cannot read, skips blocs of other ids by their size,
// and reads a version above 3 as 3.
class KR3DShapeSOBase : public virtual KRSceneObject {
    KR_TYPED_DECLARE();

public:
    static constexpr int kCurrentVersion = 3;
    static constexpr unsigned int kShapeBlocId = 10;
    static constexpr unsigned int kMaterialBlocId = 20;
    static constexpr unsigned int kDisplayBlocId = 21;

    KR3DShapeSOBase() = default;
    // Shares the material, copies the display options.
    KR3DShapeSOBase(const KR3DShapeSOBase& other) = default;
    ~KR3DShapeSOBase() override;

    bool onSerialize(KRNativeFormatIO& io) const override { return _onSerialize(io, true, true); }
    bool onDeserialize(KRNativeFormatIO& io) override { return _onDeserialize(io, true); }
    bool _onSerialize(KRNativeFormatIO& io, bool withSceneObject, bool withShape) const;
    bool _onDeserialize(KRNativeFormatIO& io, bool withSceneObject);

    void onDraw3D(KRView3D*, KRPaintDriver&) const override {}
    void getNodeBBox(KRBBox3f& box, bool visibleOnly) const override;
    void onRemovedFromScene(int mode) override;
    // The user name, a line break, then the mesh description.
    void getDescriptionString(KRStringW& out) const override;

    virtual KR3DShape* get3DShape(int level) const = 0;
    virtual bool swap3DShape(KR3DShape* shape, int level);
    virtual bool canSwap3DShape(KR3DShape* shape, int level);
    virtual KRMesh* getBaseMesh(int level) const;

    // Type, face and vertex counts, edge counts (internal features only),
    // symmetry and current selection; out unchanged without a mesh.
    void getMeshDescriptionString(KRStringW& out) const;
    // The material when it is a basic material; otherwise a new one equal to
    // the default material of channel 0, registered with the manager.
    KRBasicMaterial* getOrCreateBasicMaterial();

    KRCountedPtr<KRMaterial> material;
    KRSODisplayOptions displayOptions;

private:
    bool readBloc(KRNativeFormatIO& io, const struct KRBinFileBlocHeader& header, int version);
    bool readShapeBloc(KRNativeFormatIO& io);
    bool readDisplayBloc(const KRBinaryFile& file, int version);
    void appendSymmetryLine(KRStringW& out, const KRMesh& mesh) const;
    static void appendSelectionLine(KRStringW& out, const KRMesh& mesh);
};
