#pragma once

#include "framework/core/KRStringC.h"

// The options of the map container's value setters. An empty category leaves
// the map's category as it is.
class KRSetMeshMapOptions {
public:
    KRSetMeshMapOptions() = default;

    // Options whose category is text.
    static KRSetMeshMapOptions withCategory(const KRStringC& text);

    KRStringC category;
};
