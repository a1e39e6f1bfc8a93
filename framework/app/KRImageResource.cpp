/*
 * Defines the destructor out of line; the image member frees its owned pixels.
 */
#include "framework/app/KRImageResource.h"

KRImageResource::~KRImageResource() = default;
