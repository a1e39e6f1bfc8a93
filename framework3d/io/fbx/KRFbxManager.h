#pragma once

#include <memory>
#include <string>
#include <vector>

class KRFbxExporter;
class KRFbxImporter;
class KRFbxScene;

// The owner of every FBX object-layer object: IO settings, scenes,
// importers and exporters are created through it and destroyed with it.
// It also answers which writers exist (binary and ASCII FBX), for the
// choice of the file form by description.
//
// Managers are counted while they live, so that tests can tell that each
// one was destroyed exactly once.
class KRFbxManager {
public:
    struct IOSettings {
        std::string name;
    };

    static KRFbxManager* create();
    // Destroys the manager and everything it created.
    void destroy();
    static int getLiveCount();

    void setIOSettings(IOSettings* settings) { m_ioSettings = settings; }
    IOSettings* getIOSettings() const { return m_ioSettings; }
    IOSettings* createIOSettings(const std::string& name);

    KRFbxScene* createScene(const std::string& name);
    // Destroys a scene this manager created; others are left alone.
    void destroyScene(KRFbxScene* scene);
    KRFbxImporter* createImporter();
    KRFbxExporter* createExporter();
    void destroyImporter(KRFbxImporter* importer);
    void destroyExporter(KRFbxExporter* exporter);

    // ---- Writers: 0 binary FBX, 1 ASCII FBX ----
    int getWriterFormatCount() const { return 2; }
    bool writerIsFBX(int index) const { return index == 0 || index == 1; }
    std::string getWriterFormatDescription(int index) const;
    int getNativeWriterFormat() const { return 0; }
    static bool writerIsBinary(int index) { return index != 1; }

private:
    KRFbxManager();
    ~KRFbxManager();

    std::vector<std::unique_ptr<IOSettings>> m_settings;
    IOSettings* m_ioSettings = nullptr;
    std::vector<std::unique_ptr<KRFbxScene>> m_scenes;
    std::vector<std::unique_ptr<KRFbxImporter>> m_importers;
    std::vector<std::unique_ptr<KRFbxExporter>> m_exporters;
};
