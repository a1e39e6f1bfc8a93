/*
 * Turns meshes and scene objects into OBJ text, with an MTL file when materials are asked for.
 * Each path export gathers its meshes and fixes the material names first, since the OBJ and MTL
 * text must agree on them, then fills one temporary file per output through writeTemporary and
 * lets finish put them in place together. The geometry text comes from KRObjMeshWriter; the code
 * here supplies the header lines, names, offsets and material blocks around it. exportScene
 * flattens the tree and hands the list to exportObjects, while the stream overload writes directly
 * and commits nothing.
 */
#include "framework3d/io/KRObjIO.h"

#include "framework/core/KRDiskServer.h"
#include "framework/core/KRStringServer.h"
#include "framework3d/io/KRAtomicFileWriter.h"
#include "framework3d/io/KRObjMeshWriter.h"
#include "framework3d/io/KRObjTextWriter.h"
#include "framework3d/maps/KRMeshMaps.h"
#include "framework3d/mesh/KR3DShapeServer.h"
#include "framework3d/mesh/KRMesh.h"
#include "framework3d/scene/KR3DShapeSOBase.h"
#include "framework3d/scene/KRBasicMaterial.h"
#include "framework3d/scene/KRRootSO.h"
#include "framework3d/scene/KRScene.h"

#include <list>
#include <map>
#include <set>

namespace {

// A starting capacity for the object list of exportScene, not a limit on the number of objects.
constexpr int kSceneObjectsRoom = 20;
// The "usemtl" name for whatever has no entry in a name map. writeDefaultMaterial spells the same
// name inside its literal, so the two must change together.
const char* const kDefaultMaterialName = "__Default__";

// The defaults are static because the returned reference is used for the rest of the export, long
// after this call has returned.
const KRObjExportOptions& orDefaults(const KRObjExportOptions* options) {
    static const KRObjExportOptions defaults;
    return options ? *options : defaults;
}

// Writes a whole file to the writer's temporary file: true only when every
// write and the close succeeded. The commit puts it in place.
template <typename Write>
bool writeTemporary(KRAtomicFileWriter& target, Write write) {
    // When the stream does not open, write is never called. Once it is open, closeStream runs
    // whether or not the flush succeeded and is told the result, so a failed write still closes
    // the file and comes back as false.
    FILE* file = target.openStream();
    if (!file) {
        return false;
    }
    KRObjTextWriter out(file);
    write(out);
    const bool ok = out.flush();
    return target.closeStream(file, ok);
}

// The tag brings its own trailing space ("v ", "vn "). A format outside g, G, e and E falls back
// to 'f', so an arbitrary byte from the options never reaches putFloat as a conversion letter.
void printVectors(KRObjTextWriter& out, const char* tag, KRStaticArray<const KRVec3f> vectors, unsigned char format,
                  int precision) {
    const char conversion =
        (format == 'g' || format == 'G' || format == 'e' || format == 'E') ? static_cast<char>(format) : 'f';
    for (const KRVec3f& v : vectors) {
        out.put(tag);
        out.putFloat(v.x, conversion, precision);
        out.put(' ');
        out.putFloat(v.y, conversion, precision);
        out.put(' ');
        out.putFloat(v.z, conversion, precision);
        out.put('\n');
    }
}

// The head must end with its own separator where one is needed: "o " has a space, while the header
// comment's "#" has none.
void writeLine(KRObjTextWriter& out, const char* head, const KRStringC& text) {
    out.put(head);
    out.put(text.data(), text.size());
    out.put('\n');
}

// A name as one line of the file: a line break inside would start records
// of its own.
KRStringC oneLine(KRStringC text) {
    // The text was taken by value, so only the copy changes. Each character is replaced one for
    // one: "a\r\nb" becomes "a", two spaces, "b", and the length stays the same.
    for (char& c : text) {
        if (c == '\n' || c == '\r' || c == '\0') {
            c = ' ';
        }
    }
    return text;
}

// The count is a long long because writeObjects passes totals summed over all its objects.
void writeCountLine(KRObjTextWriter& out, const char* label, long long count) {
    out.put(label);
    out.putInt(count);
    out.put('\n');
}

// The colour as its file stated it, with the shortest text that reads back
// to the same float, so that no colour is rounded on its way through.
void writeColorLine(KRObjTextWriter& out, const char* keyword, const KRColor3f& color) {
    // The space goes before each value, so the keyword is passed bare and the line has no trailing
    // blank: "Kd" with 0.5, 0.5, 0.5 gives "Kd 0.5 0.5 0.5".
    out.put(keyword);
    for (const float value : {color.r, color.g, color.b}) {
        out.put(' ');
        out.putShortestFloat(value);
    }
    out.put('\n');
}

void writeNumberLine(KRObjTextWriter& out, const char* keyword, float value) {
    out.put(keyword);
    out.put(' ');
    out.putShortestFloat(value);
    out.put('\n');
}

// The values the material's own file stated and the material holds for
// writing them again only.
void writeStatedValues(KRObjTextWriter& out, const KRBasicMaterial& material) {
    // The test is whether a value is held, not whether it is non-zero: a stated 0 is still
    // written, and an absent value leaves its line out.
    if (material.specularExponent) {
        writeNumberLine(out, "Ns", *material.specularExponent);
    }
    if (material.refractionIndex) {
        writeNumberLine(out, "Ni", *material.refractionIndex);
    }
    if (material.emissiveColor) {
        writeColorLine(out, "Ke", *material.emissiveColor);
    }
}

void writeTextureLine(KRObjTextWriter& out, const char* keyword, const KRTextureUse& use) {
    // A texture without a file name gives no line at all, because a map keyword with nothing
    // behind it would name no image.
    if (use.texture && !use.texture->getFilename().empty()) {
        writeLine(out, keyword, KRStringServer::toAscii(use.texture->getFilename()));
    }
}

// This block has no leading blank line, as writeObjectMaterials puts it at the very start of the
// file; the blocks of writeMaterialBlock begin with one to set themselves apart.
void writeDefaultMaterial(KRObjTextWriter& out) {
    out.put("newmtl __Default__\nKd 0.5 0.5 0.5\nNs 2048\nd 1\nillum 2\nKa 0 0 0\nKs 0.1 0.1 0.1\n");
}

void writeMaterialBlock(KRObjTextWriter& out, const KRStringC& name, const KRBasicMaterial& material,
                        bool normalAndOcclusionMaps) {
    out.put('\n');
    writeLine(out, "newmtl ", name);
    writeColorLine(out, "Kd", material.getColor(KRBasicMaterial::kDiffuseColor));
    writeColorLine(out, "Ka", material.getColor(KRBasicMaterial::kAmbientColor));
    writeColorLine(out, "Ks", material.getColor(KRBasicMaterial::kSpecularColor));
    writeStatedValues(out, material);
    out.put("d 1\nillum 2\n");
    writeTextureLine(out, "map_Kd ", material.diffuseTex);
    writeTextureLine(out, "map_Ks ", material.specularTex);
    writeTextureLine(out, "map_Ka ", material.ambientTex);
    // The two map styles exclude each other: with the flag the bump texture is not written, and
    // without it the occlusion texture is not.
    if (normalAndOcclusionMaps) {
        writeTextureLine(out, "map_normal ", material.normalMapTex);
        writeTextureLine(out, "map_occlusion ", material.occlusionTex);
        return;
    }
    // "map_bump" carries one texture. The bump map wins when it has a file name, otherwise the
    // normal map takes the line; if neither has a file name, writeTextureLine writes nothing.
    const bool bump = material.bumpMapTex.texture && !material.bumpMapTex.texture->getFilename().empty();
    writeTextureLine(out, "map_bump ", bump ? material.bumpMapTex : material.normalMapTex);
}

// The "mtllib" line naming the material file beside the OBJ file.
void writeMaterialLibrary(KRObjTextWriter& out, const KRStringW& materialPath) {
    // Only the file name is written, so the OBJ and MTL files can be moved together: a material
    // path "out/chair.mtl" gives "mtllib chair.mtl". The copy is needed because the path is
    // stripped in place.
    KRStringW name = materialPath;
    KRDiskServer::removePathFromFilename(name);
    writeLine(out, "mtllib ", KRStringServer::toAscii(name));
}

// The names of a mesh's material ids: the mesh's own material's name when
// it has one, else "Material<id>", made unique by the id when two agree.
// Negative ids (no material) are written as the default material.
std::map<int, KRStringC> meshMaterialNames(const KRMesh& mesh, const KRArray<int>& ids) {
    // The set removes repeats and sorts the ids, so the lower id keeps the plain name. With ids 2,
    // 0, 0, 1, materials 0 and 2 both called "Wood" and none for 1, the names are 0 "Wood", 1
    // "Material1", 2 "Wood_2".
    const KRArray<KRCountedPtr<KRMaterial>>& materials = mesh.getMeshMaps().getMeshMaterials();
    std::map<int, KRStringC> names;
    std::set<KRStringC> taken;
    for (const int id : std::set<int>(ids.begin(), ids.end())) {
        // Negative ids get no entry here; the name lookup in writeMeshRecords then misses and
        // answers the default name. Skipping them also keeps them from indexing materials.
        if (id < 0) {
            continue;
        }
        const KRMaterial* material = id < materials.size() ? materials[id].get() : nullptr;
        KRStringC name = material && !material->name.empty() ? oneLine(KRStringServer::toAscii(material->name))
                                                             : KRStringC::SPrintf("Material%d", id);
        if (!taken.insert(name).second) {
            name += KRStringC::SPrintf("_%d", id);
            taken.insert(name);
        }
        names[id] = name;
    }
    return names;
}

void writeMeshMaterials(KRObjTextWriter& out, const KRMesh& mesh, const std::map<int, KRStringC>& names,
                        const KRObjExportOptions& options) {
    const KRArray<KRCountedPtr<KRMaterial>>& materials = mesh.getMeshMaps().getMeshMaterials();
    // Stands in for an id whose material is absent or not a basic one, so that each name in the
    // map still gets a "newmtl" block for its "usemtl" line.
    const KRBasicMaterial plain;
    for (const auto& [id, name] : names) {
        const KRMaterial* material = id < materials.size() ? materials[id].get() : nullptr;
        const KRBasicMaterial* basic = dynamic_cast<const KRBasicMaterial*>(material);
        writeMaterialBlock(out, name, basic ? *basic : plain, options.writeNormalAndOcclusionMaps);
    }
}

void writeMeshRecords(KRObjTextWriter& out, const KRMesh& mesh, const KRObjExportOptions& options,
                      const KRStringW* materialPath, const std::map<int, KRStringC>& names) {
    // The same writer gives the counts and later the records, so the count comments describe what
    // its write calls are set up to produce.
    const KRObjMeshWriter writer(mesh, options);
    writeLine(out, "#", options.headerComment);
    if (options.writeCounts) {
        writeCountLine(out, "#Vertex Count ", mesh.getNumVertices());
        if (writer.writesUVs()) {
            writeCountLine(out, "#UV Vertex Count ", writer.getNumUVs());
        }
        if (writer.writesNormals()) {
            writeCountLine(out, "#Normal Count ", writer.getNumNormals());
        }
        writeCountLine(out, "#Face Count ", mesh.getNumFaces());
    }
    // Null means no material file goes with this text, as in the stream export; "usemtl" lines do
    // not depend on it.
    if (materialPath) {
        writeMaterialLibrary(out, *materialPath);
    }
    if (!options.objectName.empty()) {
        writeLine(out, "o ", oneLine(options.objectName));
    }
    writer.writeVertices(out);
    writer.writeUVs(out);
    writer.writeNormals(out);
    // The lambda holds names by reference, which is enough because it is used only within the
    // writeFaces call below.
    const KRObjMeshWriter::MaterialName name = [&names](int id) {
        const auto found = names.find(id);
        return found != names.end() ? found->second : KRStringC(kDefaultMaterialName);
    };
    // The offsets are 0 because this mesh is alone in the file, so its own numbering is the file's
    // numbering.
    writer.writeFaces(out, 0, 0, 0, &name);
}

// One object of the multi-object writer, with its mesh and its offsets.
struct ObjectEntry {
    ObjectEntry(const KRSceneObject* o, const KRMesh& m, int i, const KRObjExportOptions& options)
        : object(o), mesh(&m), index(i), writer(m, options) {}

    const KRSceneObject* object;
    const KRMesh* mesh;
    // The position in the caller's array, counting entries that were skipped for having no mesh.
    // An unnamed mesh behind one such entry is therefore written as "Object1", not "Object0".
    int index;
    KRObjMeshWriter writer;
    // The offsets are 0 until the first loop of writeObjects fills them, which has to happen
    // before any faces are written.
    int vertexOffset = 0;
    int uvOffset = 0;
    int normalOffset = 0;
};

// Null both for an object that is not a 3D shape object and for one that has no material; callers
// treat the two alike.
const KRMaterial* objectMaterial(const KRSceneObject* object) {
    const auto* shapeObject = dynamic_cast<const KR3DShapeSOBase*>(object);
    return shapeObject ? shapeObject->material.get() : nullptr;
}

// Each distinct basic material gets "Material<n>", n counting from 1 in
// object order.
std::map<const KRMaterial*, KRStringC> nameObjectMaterials(const std::list<ObjectEntry>& entries) {
    std::map<const KRMaterial*, KRStringC> names;
    for (const ObjectEntry& entry : entries) {
        const KRMaterial* material = objectMaterial(entry.object);
        if (dynamic_cast<const KRBasicMaterial*>(material) && names.count(material) == 0) {
            // The right side is evaluated before names[material] adds its entry, so the size is
            // still the old one: the first material gets 0 + 1, "Material1". The count test above
            // keeps a shared material from being numbered again.
            names[material] = KRStringC::SPrintf("Material%d", static_cast<int>(names.size()) + 1);
        }
    }
    return names;
}

void writeObjectMaterials(KRObjTextWriter& out, const std::list<ObjectEntry>& entries,
                          const std::map<const KRMaterial*, KRStringC>& names, const KRObjExportOptions& options) {
    // One default block serves all objects without a material, however many there are.
    bool someWithout = false;
    for (const ObjectEntry& entry : entries) {
        someWithout = someWithout || !objectMaterial(entry.object);
    }
    if (someWithout) {
        writeDefaultMaterial(out);
    }
    std::set<const KRMaterial*> written;
    // Walks the entries rather than the map, whose order follows pointer values, so the blocks
    // come out in numbering order. A material shared by several objects is written at its first
    // use only.
    for (const ObjectEntry& entry : entries) {
        const KRMaterial* material = objectMaterial(entry.object);
        const auto found = names.find(material);
        if (found != names.end() && written.insert(material).second) {
            // The reference cast would throw on another material type, but names holds basic
            // materials only, and the found test comes first.
            writeMaterialBlock(out, found->second, dynamic_cast<const KRBasicMaterial&>(*material),
                               options.writeNormalAndOcclusionMaps);
        }
    }
}

void writeObjects(KRObjTextWriter& out, std::list<ObjectEntry>& entries, const KRObjExportOptions& options,
                  const KRStringW* materialPath, const std::map<const KRMaterial*, KRStringC>* materialNames) {
    long long vertices = 0, uvs = 0, normals = 0, faces = 0;
    // OBJ indices count through the whole file, so each object starts where the earlier ones end:
    // after a mesh of 8 vertices, the next one gets vertexOffset 8. The record loops below must
    // visit the entries in this same order, or faces would refer to another object's records.
    for (ObjectEntry& entry : entries) {
        entry.vertexOffset = static_cast<int>(vertices);
        entry.uvOffset = static_cast<int>(uvs);
        entry.normalOffset = static_cast<int>(normals);
        vertices += entry.mesh->getNumVertices();
        uvs += entry.writer.getNumUVs();
        normals += entry.writer.getNumNormals();
        faces += entry.mesh->getNumFaces();
    }
    writeLine(out, "#", options.headerComment);
    if (options.writeCounts) {
        writeCountLine(out, "#Vertex Count ", vertices);
        writeCountLine(out, "#UV Vertex Count ", uvs);
        writeCountLine(out, "#Normal Count ", normals);
        writeCountLine(out, "#Face Count ", faces);
    }
    if (materialPath) {
        writeMaterialLibrary(out, *materialPath);
    }
    for (const ObjectEntry& entry : entries) {
        entry.writer.writeVertices(out);
    }
    for (const ObjectEntry& entry : entries) {
        entry.writer.writeUVs(out);
    }
    for (const ObjectEntry& entry : entries) {
        entry.writer.writeNormals(out);
    }
    for (const ObjectEntry& entry : entries) {
        const KRStringC name = KRStringServer::toAscii(entry.object->getUserName());
        writeLine(out, "o ", name.empty() ? KRStringC::SPrintf("Object%d", entry.index) : oneLine(name));
        if (materialNames) {
            // An object without a material looks up null, which is never a key, and so gets the
            // default name.
            const auto found = materialNames->find(objectMaterial(entry.object));
            writeLine(out, "usemtl ", found != materialNames->end() ? found->second : KRStringC(kDefaultMaterialName));
        }
        // The null argument means no names per material id are given: here an object has at most
        // the one "usemtl" line written above.
        entry.writer.writeFaces(out, entry.vertexOffset, entry.uvOffset, entry.normalOffset, nullptr);
    }
}

}  // namespace

KRStringW KRObjIO::materialFilePath(const KRStringW& objPath) {
    KRStringW path = objPath;
    KRDiskServer::changeExtension(path, KRStringW(L"mtl"));
    return path;
}

int KRObjIO::failed(const KRAtomicFileWriter& file) {
    // The temporary UTF-8 string lives until SPrintf returns, so its c_str() is valid for the
    // formatting.
    m_errorMessage =
        KRStringC::SPrintf("cannot write \"%s\": %s", file.getTargetPath().toUtf8().c_str(), file.getFailure().c_str());
    return 0;
}

int KRObjIO::finish(KRAtomicFileWriter* materialFile, KRAtomicFileWriter& objFile, bool written) {
    // The material file goes first: an OBJ file in place always finds the
    // material file it names.
    const bool committed =
        materialFile ? KRAtomicFileWriter::commitPair(*materialFile, objFile, written) : objFile.commit(written);
    if (committed) {
        return 1;
    }
    // The material file's failure is reported when it has one, otherwise the OBJ file's, so the
    // message names the file that has a reason to give.
    return failed(materialFile && !materialFile->getFailure().empty() ? *materialFile : objFile);
}

void KRObjIO::printVertices(KRObjTextWriter& out, KRStaticArray<const KRVec3f> vertices, unsigned char format,
                            int precision) {
    printVectors(out, "v ", vertices, format, precision);
}

void KRObjIO::printNormals(KRObjTextWriter& out, KRStaticArray<const KRVec3f> normals, unsigned char format,
                           int precision) {
    printVectors(out, "vn ", normals, format, precision);
}

const KRMesh* KRObjIO::getMeshToExport(const KRSceneObject* object) {
    const auto* shapeObject = dynamic_cast<const KR3DShapeSOBase*>(object);
    return shapeObject ? KR3DShapeServer::getCurLevelMeshPtr(shapeObject->get3DShape(-1)) : nullptr;
}

// The stream stays open and belongs to the caller. m_errorMessage is left untouched, since it
// describes exports to a path.
int KRObjIO::exportMesh(FILE* file, const KR3DShape& shape, const KRObjExportOptions* options) {
    const KRMesh* mesh = KR3DShapeServer::getCurLevelMeshPtr(&shape);
    if (!mesh || !file) {
        return 0;
    }
    const KRObjExportOptions& chosen = orDefaults(options);
    const KRArray<int>* ids = KRObjMeshWriter::materialIdsOf(*mesh, chosen);
    const std::map<int, KRStringC> names = ids ? meshMaterialNames(*mesh, *ids) : std::map<int, KRStringC>();
    KRObjTextWriter out(file);
    writeMeshRecords(out, *mesh, chosen, nullptr, names);
    // The stream's own buffer may hold the last bytes: a failure to hand
    // them over is a failed write too.
    const bool written = out.flush();
    // fflush stands first so that it runs even when the text writer has already failed.
    return std::fflush(file) == 0 && written ? 1 : 0;
}

int KRObjIO::exportMesh(const KRStringW& path, const KR3DShape& shape, const KRObjExportOptions* options) {
    // Cleared before the early return, so a message from an earlier export does not outlive a call
    // that tries nothing.
    m_errorMessage.clear();
    const KRMesh* mesh = KR3DShapeServer::getCurLevelMeshPtr(&shape);
    if (!mesh || path.empty()) {
        return 0;
    }
    const KRObjExportOptions& chosen = orDefaults(options);
    const KRArray<int>* ids = KRObjMeshWriter::materialIdsOf(*mesh, chosen);
    const std::map<int, KRStringC> names = ids ? meshMaterialNames(*mesh, *ids) : std::map<int, KRStringC>();
    const KRStringW materialPath = materialFilePath(path);
    // A mesh with no ids, or with negative ids only, has no names and so gets neither a material
    // file nor a "mtllib" line.
    const bool withMaterials = chosen.writeMaterials && !names.empty();
    KRAtomicFileWriter objFile(path);
    KRAtomicFileWriter mtlFile(materialPath);
    // A material file that fails ends the export before the OBJ stream is opened. exportObjects
    // differs here: it goes on without materials.
    if (withMaterials &&
        !writeTemporary(mtlFile, [&](KRObjTextWriter& out) { writeMeshMaterials(out, *mesh, names, chosen); })) {
        return failed(mtlFile);
    }
    const bool written = writeTemporary(objFile, [&](KRObjTextWriter& out) {
        writeMeshRecords(out, *mesh, chosen, withMaterials ? &materialPath : nullptr, names);
    });
    return finish(withMaterials ? &mtlFile : nullptr, objFile, written);
}

int KRObjIO::exportMesh(const KRStringC& path, const KR3DShape& shape) {
    return exportMesh(KRStringServer::fromNonUnicode(path), shape, nullptr);
}

int KRObjIO::exportMesh(const KRStringC& path, const KR3DShape& shape, KRObjExportOptions& options) {
    return exportMesh(KRStringServer::fromNonUnicode(path), shape, &options);
}

int KRObjIO::exportObjects(const KRStringW& path, const KRArray<KRSceneObject*>& objects,
                           const KRObjExportOptions* options) {
    m_errorMessage.clear();
    if (path.empty()) {
        return 0;
    }
    const KRObjExportOptions& chosen = orDefaults(options);
    // A list: the entries hold writers that refer to them and must not move.
    std::list<ObjectEntry> entries;
    bool someMaterial = false;
    for (long long i = 0; i < objects.size(); ++i) {
        // A null object or one without a mesh answers null and is passed over. If nothing is left,
        // the OBJ file is still written, with its header lines and no objects.
        const KRMesh* mesh = getMeshToExport(objects[i]);
        if (mesh) {
            entries.emplace_back(objects[i], *mesh, static_cast<int>(i), chosen);
            someMaterial = someMaterial || objectMaterial(objects[i]);
        }
    }
    const std::map<const KRMaterial*, KRStringC> materialNames = nameObjectMaterials(entries);
    const KRStringW materialPath = materialFilePath(path);
    KRAtomicFileWriter objFile(path);
    KRAtomicFileWriter mtlFile(materialPath);
    // A material file that cannot be written leaves the OBJ file without
    // materials rather than unwritten.
    const bool withMaterials =
        chosen.writeMaterials && someMaterial && writeTemporary(mtlFile, [&](KRObjTextWriter& out) {
            writeObjectMaterials(out, entries, materialNames, chosen);
        });
    // withMaterials decides three things together: the "mtllib" line, the "usemtl" lines and
    // whether finish commits a pair. They must agree, or the OBJ file would name a material file
    // that was not put in place.
    const bool written = writeTemporary(objFile, [&](KRObjTextWriter& out) {
        writeObjects(out, entries, chosen, withMaterials ? &materialPath : nullptr,
                     withMaterials ? &materialNames : nullptr);
    });
    return finish(withMaterials ? &mtlFile : nullptr, objFile, written);
}

int KRObjIO::exportScene(const KRStringW& path, const KRScene& scene, const KRObjExportOptions* options) {
    KRArray<KRSceneObject*> objects;
    objects.reserve(kSceneObjectsRoom);
    // The root itself is not in the list, only what lies below it.
    extractAllObject_REC(scene, scene.getRoot(), objects);
    return exportObjects(path, objects, options);
}

void KRObjIO::extractAllObject_REC(const KRScene& scene, const KRSceneObject* parent, KRArray<KRSceneObject*>& out) {
    if (!parent) {
        return;
    }
    for (int i = 0; i < parent->getNumChildren(); ++i) {
        KRSceneObject* child = parent->getChild(i);
        if (!child || !child->isVisible()) {
            continue;
        }
        // Objects without a mesh are added too, because their children may have one; exportObjects
        // filters them out later. Pushing before the recursion puts a parent ahead of its
        // children.
        out.push_back(child);
        extractAllObject_REC(scene, child, out);
    }
}
