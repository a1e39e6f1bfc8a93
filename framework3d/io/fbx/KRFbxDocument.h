#pragma once

#include "framework3d/io/fbx/KRFbxElement.h"

#include <string>

// A whole FBX file as its generic tree: the top-level elements under an
// unnamed root, the file version (7100 for 7.1 ... 7700 for 7.7) and whether
// it came from (or is to be written as) the binary or the ASCII form.
//
// Object names are kept as the binary form writes them, "name\x00\x01Class";
// the ASCII reader and writer turn them from and into "Class::name", so the
// object layer sees one form whatever the file was.
class KRFbxDocument {
public:
    static constexpr int kOldestVersion = 7100;
    static constexpr int kNewestVersion = 7700;
    // From this version on, binary element headers hold 64-bit fields.
    static constexpr int kWideHeaderVersion = 7500;

    KRFbxDocument() = default;
    KRFbxDocument(const KRFbxDocument& other)
        : m_root(other.m_root), m_version(other.m_version), m_binary(other.m_binary) {}
    KRFbxDocument& operator=(const KRFbxDocument&) = delete;

    KRFbxElement& getRoot() { return m_root; }
    const KRFbxElement& getRoot() const { return m_root; }
    int getVersion() const { return m_version; }
    void setVersion(int version) { m_version = version; }
    bool isBinary() const { return m_binary; }
    void setBinary(bool binary) { m_binary = binary; }

    // The top-level element of the name, created at the end when missing.
    KRFbxElement* getOrAddSection(const std::string& name);

    // The binary form of an object name, and its two parts.
    static std::string makeObjectName(const std::string& name, const std::string& className);
    static std::string objectNamePart(const std::string& fullName);
    static std::string objectClassPart(const std::string& fullName);

private:
    KRFbxElement m_root;
    int m_version = 7400;
    bool m_binary = true;
};
