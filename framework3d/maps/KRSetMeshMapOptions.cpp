/*
 * Builds default options and then sets only their category.
 */
#include "framework3d/maps/KRSetMeshMapOptions.h"

KRSetMeshMapOptions KRSetMeshMapOptions::withCategory(const KRStringC& text) {
    KRSetMeshMapOptions options;
    options.category = text;
    return options;
}
