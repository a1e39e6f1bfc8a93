/*
 * Defines the shared hooks pointer, null at first, and the destructor.
 */
#include "framework3d/maps/KRMeshMapsUndoHooks.h"

KRMeshMapsUndoHooks* KRMeshMapsUndoHooks::s_hooks = nullptr;

KRMeshMapsUndoHooks::~KRMeshMapsUndoHooks() = default;
