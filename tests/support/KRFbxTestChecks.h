#pragma once

#include "framework3d/io/fbx/KRFbxDocument.h"
#include "framework3d/io/fbx/KRFbxElement.h"

#include <set>
#include <string>

// Checks of written FBX documents that the io and the engine tests share.
namespace KRFbxTestChecks {

// The ids of the document's objects.
inline std::set<long long> objectIds(const KRFbxDocument& document) {
    std::set<long long> ids;
    const KRFbxElement* objects = document.getRoot().findChild("Objects");
    for (int i = 0; objects && i < objects->getNumChildren(); ++i) {
        ids.insert(objects->getChild(i)->prop(0).asInt64());
    }
    return ids;
}

// The connection ends naming an id that is neither an object nor the root.
inline int danglingConnections(const KRFbxDocument& document) {
    const std::set<long long> ids = objectIds(document);
    int dangling = 0;
    const KRFbxElement* connections = document.getRoot().findChild("Connections");
    for (int i = 0; connections && i < connections->getNumChildren(); ++i) {
        const KRFbxElement* line = connections->getChild(i);
        for (int end = 1; end <= 2; ++end) {
            const long long id = line->prop(end).asInt64();
            dangling += id != 0 && ids.count(id) == 0 ? 1 : 0;
        }
    }
    return dangling;
}

// The objects of the class (and, when given, the subclass).
inline int countObjects(const KRFbxDocument& document, const std::string& className, const char* subClass = nullptr) {
    int count = 0;
    const KRFbxElement* objects = document.getRoot().findChild("Objects");
    for (int i = 0; objects && i < objects->getNumChildren(); ++i) {
        const KRFbxElement* object = objects->getChild(i);
        count += object->getName() == className && (!subClass || object->prop(2).asString() == subClass) ? 1 : 0;
    }
    return count;
}

}  // namespace KRFbxTestChecks
