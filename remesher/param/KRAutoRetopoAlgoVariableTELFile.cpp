// The variable target-edge-length file: the final size field of a part as
// one length per vertex, with the values needed to interpret it. Three blocs:
// the version, the header record, and the lengths (a size field, then the
// floats).
#include "remesher/core/KRAutoRetopoAlgo.h"

#include "framework/core/KRBinaryFile.h"
#include "framework3d/mesh/KRMeshTopoCache.h"
#include "remesher/param/KRVariableTELFileInfo.h"

namespace {

constexpr unsigned int kVersionBloc = 0;
constexpr unsigned int kInfoBloc = 1;
constexpr unsigned int kValuesBloc = 2;
constexpr int kVersion = 11;

// The mean over the vertex's corners of the mean of their triangle's two
// lengths; the base length for a vertex no triangle uses.
void perVertexTEL(KRArray<float>& out, const ARA_SubMeshData& part) {
    const KRMesh& mesh = *part.inputRefMesh;
    const KRMeshTopoCache& topo = *mesh.getTopoCache(true);
    const int V = mesh.getNumVertices();
    out.clear();
    out.resize(V, part.baseTEL);
    for (int v = 0; v < V && v < topo.v2c.getNumBlocs(); ++v) {
        float sum = 0.0f;
        int count = 0;
        for (const int c : topo.v2c.getBloc(v)) {
            const int t = c / 3;
            if (part.hasTELAt(t)) {
                sum += (part.triangleTEL(0, t) + part.triangleTEL(1, t)) / 2.0f;
                ++count;
            }
        }
        if (count > 0) {
            out[v] = sum / static_cast<float>(count);
        }
    }
}

bool readInfo(const KRBinaryFile& file, KRVariableTELFileInfo& info) {
    return file.readInt(info.targetQuadCount) && file.readFloat(info.baseTEL) && file.readFloat(info.meshArea) &&
           file.readFloat(info.varDensityRatio) && file.readBoolAsChar(info.useVertexColorMap) &&
           file.readFloat(info.colorMapMinDensity) && file.readFloat(info.colorMapMaxDensity) &&
           file.readInt(info.sizeFieldMode);
}

bool openBloc(const KRBinaryFile& file, KRBinFileBlocHeader& header, KRBinaryFile::ReadBlocData& data,
              unsigned int id) {
    return file.readBlocHeader_CheckId(header, data, id) && header.size >= 8;
}

}  // namespace

bool KRAutoRetopoAlgo::saveVariableTEL(ARA_SubMeshData& part) {
    if (part.inputRefMesh == nullptr) {
        return false;
    }
    KRArray<float> values;
    perVertexTEL(values, part);
    KRBinaryFile file;
    if (!file.open(KRStringW(sizeFieldOptions.variableTELFilePath), "wb")) {
        return false;
    }
    bool ok = file.writeBlocHeader(KRBinFileBlocHeader(kVersionBloc)) && file.writeInt(kVersion);
    ok = file.endWriteBloc(true) && ok;
    ok = ok && file.writeBlocHeader(KRBinFileBlocHeader(kInfoBloc)) && file.writeInt(part.targetQuadCount) &&
         file.writeFloat(part.baseTEL) && file.writeFloat(part.inputRefMesh->getMeshArea()) &&
         file.writeFloat(sizeFieldOptions.varDensityRatio) &&
         file.writeBoolAsChar(sizeFieldOptions.useVertexColorMap) &&
         file.writeFloat(sizeFieldOptions.colorMapMinDensity) && file.writeFloat(sizeFieldOptions.colorMapMaxDensity) &&
         file.writeInt(sizeFieldOptions.sizeFieldMode);
    ok = ok && file.endWriteBloc(true);
    ok = ok && file.writeBlocHeader(KRBinFileBlocHeader(kValuesBloc)) && file.writeArray(values);
    ok = ok && file.endWriteBloc(true);
    return file.close() && ok;
}

bool KRAutoRetopoAlgo::readVariableTELFromFile(const KRStringC& path, KRArray<float>& values,
                                               KRVariableTELFileInfo& info) {
    KRBinaryFile file;
    if (!file.open(KRStringW(path), "rb")) {
        return false;
    }
    KRBinFileBlocHeader header;
    KRBinaryFile::ReadBlocData data;
    int version = 0;
    bool ok = openBloc(file, header, data, kVersionBloc) && file.readInt(version);
    if (ok) {
        file.endReadBloc(header, data);
    }
    ok = ok && openBloc(file, header, data, kInfoBloc) && readInfo(file, info);
    if (ok) {
        file.endReadBloc(header, data);
    }
    // The count is checked against the bytes the file has left before
    // anything is allocated.
    ok = ok && openBloc(file, header, data, kValuesBloc) && file.readArray<float>(values);
    if (ok) {
        file.endReadBloc(header, data);
    }
    file.close();
    return ok;
}
