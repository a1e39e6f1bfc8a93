#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringC.h"
#include "framework/core/KRStringW.h"
#include "framework3d/io/KRObjLineScanner.h"
#include "framework3d/scene/KRBasicMaterial.h"

#include <cstdio>

// Reads Wavefront OBJ text, and the MTL material files it names, into a
// receiver R (MeshDataReceiver) in two passes over one file: readStats counts
// the records, or takes the counts from the count comments other exporters
// write, so that the receiver can reserve room; readDatas parses every record
// into the receiver and keeps the materials and the runs of faces per
// material, object ("o"), group ("g") and smoothing group ("s").
//
// Written for speed on large files: the file is read in 4 MiB chunks, lines
// are dispatched on their first character, numbers are parsed in place in
// the "C" locale and no allocation is made per vertex or face record.
//
// What it takes: "v" (with optional w, or r g b colour values), "vt", "vn",
// "f" with the index forms v, v/vt, v//vn and v/vt/vn, negative (relative)
// indices, faces of any size, "o", "g", "s", "usemtl", "mtllib", "l" (read
// over), a backslash continuing a record on the next line, CRLF and CR line
// ends, a last line without a line end, blank and comment lines, tabs,
// exponents. Lines starting with a blank, and statements it does not know,
// are read over.
//
// What it refuses (readDatas answers false, with a message naming the line):
// a vertex or normal line with fewer than three numbers, a texture line
// without one, a coordinate that is not a finite number, an unreadable face
// corner, a face of fewer than three corners, a vertex, UV or normal index
// outside the records of the file, a file holding no vertex and no face, and
// a read error. Material and texture files that cannot be read are skipped
// with a warning; only regular files are opened, and textures are recorded by
// name, never decoded.
template <typename R>
class KRGenericObjReader {
public:
    // Run values of the detected exporter.
    static constexpr int s_exporterNone = 0;
    static constexpr int s_exporterZBrush = 1;
    static constexpr int s_exporterObjWrittenFrom = 2;
    static constexpr int s_exporter3dsMax = 3;

    KRGenericObjReader() = default;
    KRGenericObjReader(const KRGenericObjReader&) = delete;
    KRGenericObjReader& operator=(const KRGenericObjReader&) = delete;

    // First pass, from the file's current position: the five counts, and the
    // receiver prepared for them.
    void readStats(FILE* file, R& receiver);
    // Second pass from the start of the file; false when the file is refused
    // (getErrorMessage says why). readStats must have run.
    bool readDatas(FILE*& file, R& receiver);
    // Reads one MTL file and appends its materials.
    void readMaterials(const KRStringW& name);

    const KRStringC& getErrorMessage() const { return m_errorMessage; }
    // Material and texture files that were skipped, one text each.
    const KRArray<KRStringC>& getWarnings() const { return m_warnings; }

    int numVertices = 0;
    int numFaces = 0;
    int numCorners = 0;
    int numUVs = 0;
    int numNormals = 0;
    KRStringW folder;
    KRArray<KRCountedPtr<KRBasicMaterial>> materials;
    KRArray<int> materialRunStarts;
    KRArray<int> materialIds;
    KRArray<int> objectRunStarts;
    KRArray<KRStringC> objectNames;
    KRArray<int> groupRunStarts;
    KRArray<KRStringC> groupNames;
    KRArray<int> smoothingRunStarts;
    KRArray<KRStringC> smoothingNames;
    int exporter = s_exporterNone;

private:
    // Where the largest index of a kind was read, for the range check at the
    // end (an index may name a record that comes later in the file).
    struct IndexUse {
        int largest = -1;
        int line = 0;
    };

    void startRuns();
    // Counts one line of the first pass; true once the count comments are
    // complete and the pass may stop.
    bool countLine(const char*& p, const char* end);
    bool takeCountHints(bool fromCountLine);
    const char* parseLines(const char* p, const char* end, R& receiver);
    const char* parseVertexLine(const char* p, const char* end, R& receiver);
    const char* parseFaceLine(const char* p, const char* end, R& receiver);
    bool readCorner(const char*& p, const char* end, R& receiver);
    bool toIndex(int value, int count, IndexUse& use, const char* kind, int& index);
    const char* parseTextLine(const char* p, const char* end, R& receiver);
    const char* parseCommentLine(const char* p, const char* end);
    const char* readNumbers(const char* p, const char* end, float* values, int maxValues, int& count);
    const char* skipBlanks(const char* p, const char* end);
    const char* skipLine(const char* p, const char* end) const;
    const char* collectText(const char* p, const char* end, KRStringC& text) const;
    bool checkIndexRanges(const R& receiver);
    void finishRuns(const R& receiver);
    void decodePolypaint(R& receiver) const;
    void setRun(KRArray<int>& starts, KRArray<KRStringC>& names, const KRStringC& name, int face);
    void setMaterialRun(int material, int face);
    void readMaterialLine(const KRStringC& line, KRBasicMaterial& material);
    void readTexture(const KRStringC& line, const char* keyword, KRTextureUse& use);
    const char* fail(const char* what);
    void warn(const KRStringC& text);

    KRObjLineScanner m_scanner;
    // V, U, N and F of the count comments (-1 until read), and the records
    // counted by the first pass: v, vt, vn, f and face corners.
    long long m_countHints[4] = {-1, -1, -1, -1};
    long long m_counted[5] = {0, 0, 0, 0, 0};
    int m_line = 1;
    KRStringC m_errorMessage;
    KRArray<KRStringC> m_warnings;
    KRArray<int> m_faceVertices;
    KRArray<int> m_faceUVs;
    KRArray<int> m_faceNormals;
    bool m_faceHasUVs = false;
    bool m_faceHasNormals = false;
    IndexUse m_vertexUse;
    IndexUse m_uvUse;
    IndexUse m_normalUse;
    KRStringC m_text;
    KRArray<char> m_polypaintDigits;
};

class MeshDataReceiver;
extern template class KRGenericObjReader<MeshDataReceiver>;
