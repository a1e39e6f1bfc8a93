#include "KRMeshMapsUndoHooks.h"

KRMeshMapsUndoHooks* KRMeshMapsUndoHooks::s_hooks = nullptr;

KRMeshMapsUndoHooks::~KRMeshMapsUndoHooks() = default;
