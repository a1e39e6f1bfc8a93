/*
 * Holds small helpers for the FBX import: names for numeric FBX codes, a reset of the meshes in a
 * node tree, and conversions from FBX values to the framework's types. The functions keep no state
 * between calls. Codes outside the known range yield a fallback text instead of failing, so they
 * can be passed on unchecked.
 */
#include "framework3d/io/fbx/KRFbxIO.h"

#include "framework3d/io/fbx/KRFbxMesh.h"
#include "framework3d/io/fbx/KRFbxNode.h"

// The returned text is a string literal, so the caller must not free it; the same holds for
// refModeAsStr and GetAttributeTypeName.
const char* mappingModeAsStr(int mode) {
    switch (mode) {
        case 1:
            return "ByControlPoint";
        case 2:
            return "eByPolygonVertex";
        case 3:
            return "eByPolygon";
        case 4:
            return "eByEdge";
        case 5:
            return "eAllSame";
        default:
            return "Unknown";
    }
}

const char* refModeAsStr(int mode) {
    switch (mode) {
        case 0:
            return "eDirect";
        case 1:
            return "eIndex";
        case 2:
            return "eIndexToDirect";
        default:
            return "Unknown";
    }
}

// Unlike the other name functions this returns a string object, because the fallback text is built
// from the number.
KRStringC LayerElementTypeAsStr(int type) {
    static const char* const kNames[] = {"eUnknown",
                                         "eNormal",
                                         "eBiNormal",
                                         "eTangent",
                                         "eMaterial",
                                         "ePolygonGroup",
                                         "eUV",
                                         "eVertexColor",
                                         "eSmoothing",
                                         "eVertexCrease",
                                         "eEdgeCrease",
                                         "eHole",
                                         "eUserData",
                                         "eVisibility",
                                         "eTextureDiffuse",
                                         "eTextureDiffuseFactor",
                                         "eTextureEmissive",
                                         "eTextureEmissiveFactor",
                                         "eTextureAmbient",
                                         "eTextureAmbientFactor",
                                         "eTextureSpecular",
                                         "eTextureSpecularFactor",
                                         "eTextureShininess",
                                         "eTextureNormalMap",
                                         "eTextureBump",
                                         "eTextureTransparency",
                                         "eTextureTransparencyFactor",
                                         "eTextureReflection",
                                         "eTextureReflectionFactor",
                                         "eTextureDisplacement",
                                         "eTextureDisplacementVector"};
    // The bound is the last index of the 31 names and must change with the table. Type 30 gives
    // eTextureDisplacementVector, while 31 gives UnknownTexType=31.
    if (type >= 0 && type <= 30) {
        return KRStringC(kNames[type]);
    }
    return KRStringC::SPrintf("UnknownTexType=%d", type);
}

// Codes 2 and 12 share the name marker, so a name cannot be mapped back to a single code.
const char* GetAttributeTypeName(int type) {
    static const char* const kNames[] = {"unidentified",    "null",          "marker",
                                         "skeleton",        "mesh",          "nurbs",
                                         "patch",           "camera",        "stereo",
                                         "camera switcher", "light",         "optical reference",
                                         "marker",          "nurbs curve",   "trim nurbs surface",
                                         "boundary",        "nurbs surface", "shape",
                                         "lodgroup",        "subdiv"};
    return (type >= 0 && type <= 19) ? kNames[type] : "unknown";
}

// Visits a node before its children and accepts null, which ends that branch. The recursion goes
// as deep as the node tree.
void ResetAllMeshesRec(KRFbxNode* node) {
    if (!node) {
        return;
    }
    if (KRFbxMesh* mesh = node->getMesh()) {
        mesh->reset();
    }
    for (int i = 0; i < node->getChildCount(); ++i) {
        ResetAllMeshesRec(node->getChild(i));
    }
}

void convertMatrix_FBX_2_KR(KRMatrix4d& out, const KRMatrix4d& fbx) { out.setValue(fbx.m); }

// Narrows each element to float and keeps the element order, so no transposition takes place.
void convertMatrix_FBX_2_KR(KRMatrix4f& out, const KRMatrix4d& fbx) {
    float values[16];
    for (int i = 0; i < 16; ++i) {
        values[i] = static_cast<float>(fbx.m[i]);
    }
    out.setValue(values);
}

void Fbx2KRArray(KRArray<int>& out, const KRArray<int>& fbx) { out = fbx; }

// Maps a channel from 0..1 to 0..255, cutting off the fraction: 0.5 gives 127.5 and so 127. Values
// outside the range are clamped.
unsigned char fbxChannelToByte(double channel) {
    const double scaled = channel * 255.0;
    // The negated test sends NaN to 0 together with zero and negative values.
    if (!(scaled > 0.0)) {
        return 0;
    }
    // The upper limit is tested before the cast, since converting a double too large for unsigned
    // char is undefined.
    return scaled >= 255.0 ? 255 : static_cast<unsigned char>(scaled);
}
