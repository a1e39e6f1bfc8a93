/*
 * Finds or creates top-level sections, and joins and splits object names at a two-byte separator.
 */
#include "framework3d/io/fbx/KRFbxDocument.h"

namespace {

// The explicit length is needed: without it the string would end at the leading NUL and be empty.
const std::string kNameSeparator("\x00\x01", 2);

}  // namespace

KRFbxElement* KRFbxDocument::getOrAddSection(const std::string& name) {
    KRFbxElement* section = m_root.findChild(name);
    return section ? section : m_root.addChild(name);
}

std::string KRFbxDocument::makeObjectName(const std::string& name, const std::string& className) {
    return name + kNameSeparator + className;
}

std::string KRFbxDocument::objectNamePart(const std::string& fullName) {
    const size_t at = fullName.find(kNameSeparator);
    return at == std::string::npos ? fullName : fullName.substr(0, at);
}

// A name without the separator has an empty class.
std::string KRFbxDocument::objectClassPart(const std::string& fullName) {
    const size_t at = fullName.find(kNameSeparator);
    return at == std::string::npos ? std::string() : fullName.substr(at + kNameSeparator.size());
}
