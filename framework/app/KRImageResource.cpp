#include "KRImageResource.h"

KRImageResource::~KRImageResource() = default;
