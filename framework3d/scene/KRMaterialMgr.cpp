/*
 * Keeps the registries of materials and textures, the default materials of three channels and the
 * file they are saved in. The constructor fills the defaults from the factory tables, and
 * loadDefaultMaterials can later overwrite their contents. A scene scan adds materials and
 * textures to the registries, from which the lookups and the two chooser lists are served. Save
 * requests pass through one shared timer.
 */
#include "framework3d/scene/KRMaterialMgr.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRNativeFormatIO.h"
#include "framework/core/KRDiskServer.h"
#include "framework/core/KRStringServer.h"
#include "framework/params/KREnumParam.h"
#include "framework3d/scene/KR3DShapeSOBase.h"
#include "framework3d/scene/KRAutoSaveDefaultMaterialsTimer.h"
#include "framework3d/scene/KRScene.h"

#include <algorithm>

// Null before initSingleton and again after releaseSingleton, so getMgr can return null.
KRMaterialMgr* KRMaterialMgr::s_mgr = nullptr;

namespace {

// Created on the first save request and kept for the life of the process.
KRAutoSaveDefaultMaterialsTimer* s_autoSaveDefMatTimer = nullptr;

// This table and the next are indexed by channel, so a change of kNumChannels needs matching
// entries in both.
const KRColor4ub kFactoryDiffuse[KRMaterialMgr::kNumChannels] = {
    KRColor4ub(152, 150, 155, 255), KRColor4ub(12, 18, 220, 70), KRColor4ub(152, 150, 155, 255)};
const unsigned char kFactoryDrawEdges[KRMaterialMgr::kNumChannels] = {1, 1, 2};
const KRColor4ub kFactoryEdgeColor(10, 10, 20, 160);

// Linear search that skips null entries. With duplicate keys the entry registered first wins. The
// result is a plain pointer, kept alive by the registry's own reference.
template <typename Entry, typename Key, typename Get>
Entry* findFirst(const KRArray<KRCountedPtr<Entry>>& entries, const Key& key, Get get) {
    for (const KRCountedPtr<Entry>& entry : entries) {
        if (entry != nullptr && get(*entry) == key) {
            return entry;
        }
    }
    return nullptr;
}

}  // namespace

void KRMaterialMgr::initSingleton() {
    // A repeated call keeps the existing instance and its registries.
    if (s_mgr == nullptr) {
        s_mgr = new KRMaterialMgr();
    }
}

void KRMaterialMgr::releaseSingleton() {
    delete s_mgr;
    s_mgr = nullptr;
}

KRMaterialMgr::KRMaterialMgr() {
    for (int c = 0; c < kNumChannels; ++c) {
        // Defaults and factory settings are separate objects; the contents are copied below, so
        // editing a default leaves the factory material unchanged.
        m_defaults[c] = new KRBasicMaterial();
        m_factory[c] = new KRBasicMaterial();
        m_factory[c]->diffuseColor = kFactoryDiffuse[c];
        m_factoryDisplay[c].drawEdges = kFactoryDrawEdges[c];
        m_factoryDisplay[c].edgeColor = kFactoryEdgeColor;
        *m_defaults[c] = *m_factory[c];
        m_defaultDisplay[c] = m_factoryDisplay[c];
    }
}

KRMaterialMgr::~KRMaterialMgr() {
    m_defaultMaterialsFile.clear();
    for (int c = kNumChannels - 1; c >= 0; --c) {
        m_factory[c] = nullptr;
    }
    for (int c = kNumChannels - 1; c >= 0; --c) {
        m_defaults[c] = nullptr;
    }
    m_textures.clear();
    m_materials.clear();
}

// ---- Registries ----

KRMaterial* KRMaterialMgr::getMaterialFromId(const KRStringC& id) const {
    return findFirst(m_materials, id, [](const KRMaterial& m) -> const KRStringC& { return m.id; });
}

KRMaterial* KRMaterialMgr::getMaterialFromName(const KRStringW& name) const {
    return findFirst(m_materials, name, [](const KRMaterial& m) -> const KRStringW& { return m.name; });
}

KRTexture* KRMaterialMgr::getTextureFromId(const KRStringW& id) const {
    return findFirst(m_textures, id, [](const KRTexture& t) -> const KRStringW& { return t.getTexId(); });
}

KRTexture* KRMaterialMgr::getTextureFromName(const KRStringW& name) const {
    return findFirst(m_textures, name, [](const KRTexture& t) -> const KRStringW& { return t.getTexName(); });
}

void KRMaterialMgr::registerAllTexturesAndMaterialsInScene(KRScene* scene) {
    if (scene == nullptr) {
        return;
    }
    KRSceneObjectArray objects;
    scene->getAllObjects(objects, false);
    for (const KRCountedPtr<KRSceneObject>& object : objects) {
        const auto* shapeObject = dynamic_cast<const KR3DShapeSOBase*>(object.get());
        auto* basic = shapeObject != nullptr ? dynamic_cast<KRBasicMaterial*>(shapeObject->material.get()) : nullptr;
        if (basic == nullptr) {
            continue;
        }
        // Materials are compared by address, so two distinct materials with the same id are both
        // registered, whereas textures are told apart by id.
        const bool known = std::find(m_materials.begin(), m_materials.end(), basic) != m_materials.end();
        if (!known) {
            addMaterial(basic);
        }
        for (KRTextureUse* use :
             {&basic->diffuseTex, &basic->normalMapTex, &basic->ambientTex, &basic->specularTex, &basic->bumpMapTex,
              &basic->displaceMapTex, &basic->occlusionTex, &basic->lightMapTex}) {
            _registerOneTextureFromScene(use->texture);
        }
    }
}

void KRMaterialMgr::_registerOneTextureFromScene(KRTexture* texture) {
    if (texture == nullptr) {
        return;
    }
    // The id must be filled in before the lookup: two textures without ids would otherwise both
    // search for an empty one, and the second would pass for a duplicate of the first.
    if (texture->getTexId().empty()) {
        texture->setTexId(texture->getFilename());
    }
    if (texture->getTexName().empty()) {
        texture->setTexName(KRDiskServer::getFileNameName(texture->getFilename()));
    }
    if (getTextureFromId(texture->getTexId()) == nullptr) {
        addTexture(texture);
    }
}

// ---- Default materials ----

KRBasicMaterial* KRMaterialMgr::getDefaultMaterial(int channel) const {
    return channel >= 0 && channel < kNumChannels ? m_defaults[channel].get() : nullptr;
}

KRSODisplayOptions* KRMaterialMgr::getDefaultDisplayOptions(int channel) {
    // Points into the manager's own array, so the caller edits the stored options directly and
    // must not keep the pointer beyond the manager's life.
    return channel >= 0 && channel < kNumChannels ? &m_defaultDisplay[channel] : nullptr;
}

int KRMaterialMgr::findChannelFromMaterial(const KRBasicMaterial* material) const {
    for (int c = 0; c < kNumChannels; ++c) {
        // Compares addresses, not contents: a copy of a default material gives -1, as does null.
        if (material != nullptr && m_defaults[c] == material) {
            return c;
        }
    }
    return -1;
}

// ---- Default-materials file ----

const KRStringW& KRMaterialMgr::getDefaultMaterialsFile() {
    // The path is kept only once it can be built. Before the application or its data folder exists
    // the result is empty, and the next call tries again.
    if (m_defaultMaterialsFile.empty() && KRApplication::s_app != nullptr &&
        !KRApplication::s_app->getLocalAppDatasFolder().empty()) {
        m_defaultMaterialsFile = KRDiskServer::concatPathAndFileName(KRApplication::s_app->getLocalAppDatasFolder(),
                                                                     KRStringW("default-materials.data"));
    }
    return m_defaultMaterialsFile;
}

bool KRMaterialMgr::saveDefaultMaterials() {
    KRNativeFormatIO io;
    KRBinaryFile& file = io.getBinaryFile();
    if (!file.open(getDefaultMaterialsFile(), "wb")) {
        return false;
    }
    bool ok = file.writeUInt(kDefaultMaterialsMagic);
    ok = file.writeInt(kDefaultMaterialsVersion) && ok;
    for (int c = 0; c < kNumChannels; ++c) {
        ok = m_defaults[c]->onSerialize(io) && ok;
    }
    // close comes first so that it runs even after a failed write, and its own failure counts too.
    return file.close() && ok;
}

bool KRMaterialMgr::loadDefaultMaterials() {
    KRNativeFormatIO io;
    KRBinaryFile& file = io.getBinaryFile();
    if (!file.open(getDefaultMaterialsFile(), "rb")) {
        return false;
    }
    unsigned int magic = 0;
    int version = -1;
    if (!file.readUInt(magic) || magic != kDefaultMaterialsMagic || !file.readInt(version) ||
        version != kDefaultMaterialsVersion) {
        return false;
    }
    // Read into copies, so that a file cut short leaves the defaults whole.
    KRCountedPtr<KRBasicMaterial> read[kNumChannels];
    for (int c = 0; c < kNumChannels; ++c) {
        // Starts from a copy of the current default, so anything the reader does not set keeps its
        // present value.
        read[c] = new KRBasicMaterial(*m_defaults[c]);
        if (!read[c]->onDeserialize(io)) {
            return false;
        }
    }
    // Reached only when all channels were read. Contents are assigned into the existing objects
    // rather than swapping pointers, so pointers from getDefaultMaterial stay valid and
    // findChannelFromMaterial still recognises them.
    for (int c = 0; c < kNumChannels; ++c) {
        *m_defaults[c] = *read[c];
    }
    return true;
}

void KRMaterialMgr::notifyNeedSaveDefaultMaterials() {
    if (s_autoSaveDefMatTimer == nullptr) {
        s_autoSaveDefMatTimer = new KRAutoSaveDefaultMaterialsTimer();
        s_autoSaveDefMatTimer->setDuration(500);
        s_autoSaveDefMatTimer->setOneShot(true);
    }
    // A request during a running countdown is absorbed without restarting it, so steady requests
    // cannot keep putting the save off.
    if (!s_autoSaveDefMatTimer->isRunning()) {
        s_autoSaveDefMatTimer->startTimer();
    }
}

// ---- Choosers ----

void KRMaterialMgr::fillTexturesParam(KREnumParam* param, bool materialTextures) const {
    if (param == nullptr) {
        return;
    }
    // Parallel arrays: each id needs its text at the same index, so both are always pushed
    // together.
    KRArray<KRStringC> ids;
    KRArray<KRStringW> texts;
    if (!materialTextures) {
        ids.push_back(KRStringC("--none--"));
        texts.push_back(KRStringW("None"));
    }
    const KRStringW prefix("material");
    for (const KRCountedPtr<KRTexture>& texture : m_textures) {
        // The id prefix splits the textures between the two lists: "material/Default-LightGray"
        // appears only when materialTextures is true, "checker/Gray16" only when it is false.
        if (texture == nullptr || texture->getTexId().startsWith(prefix, true) != materialTextures) {
            continue;
        }
        ids.push_back(KRStringServer::toAscii(texture->getTexId().c_str()));
        texts.push_back(texture->getTexName());
    }
    ids.push_back(KRStringC("use-default"));
    texts.push_back(KRStringW("Not Set! (use default)"));
    param->easySetAllItems(&ids, &texts, true);
    const KRStringC defaultId(materialTextures ? "material/Default-LightGray" : "checker/Gray16");
    param->setDefaultSelectedItem(defaultId, true);
    // A negative index means the preferred default is not in the list, for instance because that
    // texture was never registered. The first item then takes over: "--none--" in the general
    // list, and in the material list the first match or, without one, "use-default".
    if (param->getDefaultSelectedItemIndex() < 0 && param->getNumItems() > 0) {
        param->setDefaultSelectedItem(0, true);
    }
    param->setWidgetStyle(0);
    param->setWidgetOrientation(1);
}

void KRMaterialMgr::updateEnvMaterialMapsParam(KREnumParam* param) const { fillTexturesParam(param, true); }

void KRMaterialMgr::updateTexturesParam(KREnumParam* param, int) const { fillTexturesParam(param, false); }
