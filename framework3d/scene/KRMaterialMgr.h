#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/core/KRStringW.h"
#include "framework/params/KRSafeParamListener.h"
#include "framework3d/scene/KRBasicMaterial.h"
#include "framework3d/scene/KRSODisplayOptions.h"

class KREnumParam;
class KRPixSize;
class KRScene;

// The process-wide registry of the materials and textures of the 3D
// framework, so that texture uses resolve their ids when materials are read;
// it owns three default basic materials (channels 0, 1, 2) with a
// display-options record each, and keeps them in the default-materials file.
// One instance between the 3D framework's start and end; no lock: it is used
// from the thread that runs the framework.
class KRMaterialMgr : public virtual KRSafeParamListener {
public:
    static constexpr unsigned int kDefaultMaterialsMagic = 0x6465666Du;  // 'defm'
    static constexpr int kDefaultMaterialsVersion = 0;
    static constexpr int kNumChannels = 3;

    static void initSingleton();
    static void releaseSingleton();
    static KRMaterialMgr* getMgr() { return s_mgr; }

    KRMaterialMgr();
    ~KRMaterialMgr() override;

    void onValueChanged(KRParamValueChangedEvent&) override {}
    void onInitApp() {}
    void onReleaseApp() {}
    void loadAllTextures() {}

    // ---- Registries (null is kept as a null entry; no duplicate check) ----
    void addMaterial(KRMaterial* material) { m_materials.push_back(material); }
    void addTexture(KRTexture* texture) { m_textures.push_back(texture); }
    // The first registered entry that matches exactly; null when none.
    KRMaterial* getMaterialFromId(const KRStringC& id) const;
    KRMaterial* getMaterialFromName(const KRStringW& name) const;
    KRTexture* getTextureFromId(const KRStringW& id) const;
    KRTexture* getTextureFromName(const KRStringW& name) const;
    const KRArray<KRCountedPtr<KRMaterial>>& getMaterials() const { return m_materials; }
    const KRArray<KRCountedPtr<KRTexture>>& getTextures() const { return m_textures; }
    // Every basic material of the scene's shape objects and their textures,
    // each once.
    void registerAllTexturesAndMaterialsInScene(KRScene* scene);
    void _registerOneTextureFromScene(KRTexture* texture);

    // ---- Default materials (null for another channel) ----
    KRBasicMaterial* getDefaultMaterial(int channel) const;
    KRSODisplayOptions* getDefaultDisplayOptions(int channel);
    int findChannelFromMaterial(const KRBasicMaterial* material) const;
    KRTexture* getDefaultDiffuseTex() const { return m_defaults[0]->diffuseTex.texture; }
    KRTexture* getDefaultLightMapTex() const { return m_defaults[0]->lightMapTex.texture; }
    void setDefaultLightMapTex(KRTexture* texture) { m_defaults[0]->lightMapTex.texture = texture; }
    KRMaterial* getIsoUVMaterial() const { return nullptr; }
    KRMaterial* getIsoUVMaterial(const KRPixSize&, int) const { return nullptr; }
    KRMaterial* getSimpleCheckerMaterial(int, int) const { return nullptr; }

    // ---- Default-materials file ----
    // The local data folder joined with "default-materials.data", computed
    // on the first call.
    const KRStringW& getDefaultMaterialsFile();
    // Nothing when the file cannot be opened.
    bool saveDefaultMaterials();
    // A file that cannot be opened, that is not a default-materials file of
    // this version, or that is cut short changes nothing: the defaults stay.
    bool loadDefaultMaterials();
    // A save through a one-shot timer, so that a burst of requests gives one.
    static void notifyNeedSaveDefaultMaterials();

    // ---- Choosers ----
    void updateEnvMaterialMapsParam(KREnumParam* param) const;
    void updateTexturesParam(KREnumParam* param, int unused) const;

private:
    void fillTexturesParam(KREnumParam* param, bool materialTextures) const;

    KRArray<KRCountedPtr<KRMaterial>> m_materials;
    KRArray<KRCountedPtr<KRTexture>> m_textures;
    KRCountedPtr<KRBasicMaterial> m_defaults[kNumChannels];
    KRCountedPtr<KRBasicMaterial> m_factory[kNumChannels];
    KRSODisplayOptions m_defaultDisplay[kNumChannels];
    KRSODisplayOptions m_factoryDisplay[kNumChannels];
    KRStringW m_defaultMaterialsFile;

    static KRMaterialMgr* s_mgr;
};
