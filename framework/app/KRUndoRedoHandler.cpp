/*
 * Gives the default answers for a handler's optional calls; onUndoRedo alone gets none here.
 */
#include "framework/app/KRUndoRedoHandler.h"

KR_TYPED_DEFINE_ABSTRACT(KRUndoRedoHandler, KRTyped);

bool KRUndoRedoHandler::onGetDesc(const KRUndoRedoItem*, KRStringW&) const { return false; }

std::int64_t KRUndoRedoHandler::onGetMemoryUsed(KRUndoRedoItem*) const { return 0; }

int KRUndoRedoHandler::onGetEstimatedTime(KRUndoRedoItem*) const { return -1; }

// KRUndoRedoItem::onSerialize returns this false unchanged, so its caller sees the save as failed.
bool KRUndoRedoHandler::onSerialize(KRUndoRedoItem*, KRNativeFormatIO&) const { return false; }

bool KRUndoRedoHandler::onDeserialize(KRUndoRedoItem*, KRNativeFormatIO&) const { return false; }
