// The desktop build's image resources, read from the images folder.
#if LOFTAN_DESKTOP

#include "framework/app/KRResourceServer.h"

#include "framework/app/KRImageIO.h"
#include "framework/app/KRImageResource.h"
#include "framework/core/KRCountedPtr.h"

KRImageResource* KRResourceServer::loadAndAddImageRsc_PNG(const KRStringC& id, const KRStringW& file) {
    // The counted pointer owns the new resource, so the early return below releases it.
    KRCountedPtr<KRImageResource> resource(new KRImageResource(id));
    if (!KRImageIO::loadImage(m_imagesFolderWFS + file, resource->getImage(), KRImageFileType_Unknown)) {
        return nullptr;
    }
    // Registered only after a successful load; the registry's reference keeps the returned pointer
    // valid once the local one is gone.
    addImageRsc(resource.get());
    return resource.get();
}

#endif
