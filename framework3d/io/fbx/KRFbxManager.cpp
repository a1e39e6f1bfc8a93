/*
 * Owns the FBX objects through lists of unique pointers and hands out plain pointers to them.
 * Callers never delete what they get: they return it to the matching destroy method or let it go
 * with the manager.
 */
#include "framework3d/io/fbx/KRFbxManager.h"

#include "framework3d/io/fbx/KRFbxExporter.h"
#include "framework3d/io/fbx/KRFbxImporter.h"
#include "framework3d/io/fbx/KRFbxScene.h"

#include <algorithm>

namespace {

// A local static is initialised at its first use, so the count is ready even for a manager made
// during static initialisation.
int& liveCount() {
    static int count = 0;
    return count;
}

template <typename T>
void destroyOwned(std::vector<std::unique_ptr<T>>& owned, T* object) {
    // Erasing the holder destroys the object. A null pointer, or one this manager does not hold,
    // matches nothing and changes nothing.
    owned.erase(std::remove_if(owned.begin(), owned.end(),
                               [object](const std::unique_ptr<T>& held) { return held.get() == object; }),
                owned.end());
}

}  // namespace

KRFbxManager::KRFbxManager() { ++liveCount(); }

KRFbxManager::~KRFbxManager() { --liveCount(); }

KRFbxManager* KRFbxManager::create() { return new KRFbxManager(); }

// The destructor is private, so this is the way to end a manager; no pointer obtained from it may
// be used afterwards.
void KRFbxManager::destroy() { delete this; }

int KRFbxManager::getLiveCount() { return liveCount(); }

KRFbxManager::IOSettings* KRFbxManager::createIOSettings(const std::string& name) {
    m_settings.push_back(std::make_unique<IOSettings>());
    m_settings.back()->name = name;
    // The pointer stays valid when the vector grows, because only the holders move. New settings
    // do not become current until setIOSettings is called.
    return m_settings.back().get();
}

KRFbxScene* KRFbxManager::createScene(const std::string& name) {
    m_scenes.push_back(std::make_unique<KRFbxScene>(name));
    return m_scenes.back().get();
}

void KRFbxManager::destroyScene(KRFbxScene* scene) { destroyOwned(m_scenes, scene); }

KRFbxImporter* KRFbxManager::createImporter() {
    m_importers.push_back(std::make_unique<KRFbxImporter>());
    return m_importers.back().get();
}

KRFbxExporter* KRFbxManager::createExporter() {
    m_exporters.push_back(std::make_unique<KRFbxExporter>());
    return m_exporters.back().get();
}

void KRFbxManager::destroyImporter(KRFbxImporter* importer) { destroyOwned(m_importers, importer); }

void KRFbxManager::destroyExporter(KRFbxExporter* exporter) { destroyOwned(m_exporters, exporter); }

std::string KRFbxManager::getWriterFormatDescription(int index) const {
    return index == 0 ? "FBX binary (*.fbx)" : (index == 1 ? "FBX ascii (*.fbx)" : std::string());
}
