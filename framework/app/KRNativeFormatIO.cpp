/*
 * Writes objects to a binary file as a class name followed by their own data, and reads them back
 * by creating the named class and letting it read itself. Each object is handed this stream, so it
 * can ask for a call after the whole file is read. Those requests are plain pointers kept in a
 * list.
 */
#include "framework/app/KRNativeFormatIO.h"

#include "framework/app/KRSerializable.h"

#include <algorithm>

bool KRNativeFormatIO::m_isLoading = false;
bool KRNativeFormatIO::m_isSaving = false;

KRNativeFormatIO::KRNativeFormatIO() { m_file.setStringWMode(0); }

KRNativeFormatIO::~KRNativeFormatIO() {
    m_afterAllDeserialized.clear();
    m_file.close();
}

bool KRNativeFormatIO::writeSerializableObject(const KRSerializable* object) {
    if (object == nullptr) {
        return false;
    }
    // The name goes first because the reader needs it to create the object before any of its data
    // can be read.
    if (!m_file.writeClassType(object)) {
        return false;
    }
    return object->onSerialize(*this);
}

KRSerializable* KRNativeFormatIO::readSerializableObject() {
    KRSerializable* object = m_file.readClassTypeAndCreateObj<KRSerializable>();
    if (object == nullptr) {
        return nullptr;
    }
    if (!object->onDeserialize(*this)) {
        // The object may have asked for a later call before it failed: the
        // list must not keep a pointer to a destroyed object.
        forgetAfterAllDeserializedCalls(object);
        delete object;
        return nullptr;
    }
    return object;
}

bool KRNativeFormatIO::writeTypedObject(const KRTyped* object) { return m_file.writeClassType(object); }

KRTyped* KRNativeFormatIO::readTypedObject(const KRClassType& expectedBase) {
    return m_file.readClassTypeAndCreateObj(expectedBase);
}

bool KRNativeFormatIO::writeInternalMsgBloc(int message) {
    // The bloc is ended even after a failed part, so that the binary file's
    // bloc stack stays paired.
    const bool headerOk = m_file.writeBlocHeader(KRBinFileBlocHeader(kInternalMsgBlocId));
    const bool messageOk = m_file.writeInt(message);
    const bool endOk = m_file.endWriteBloc(true);
    return headerOk && messageOk && endOk;
}

int KRNativeFormatIO::readInternalMsg() {
    // A stored message of -1 cannot be told from a failed read.
    int message = -1;
    if (!m_file.readInt(message)) {
        return -1;
    }
    return message;
}

void KRNativeFormatIO::askForAfterAllDeserializedCall(KRSerializable* object) {
    if (object == nullptr) {
        return;
    }
    // Only the last entry is compared, so requests A, A, B, A leave A, B, A.
    if (!m_afterAllDeserialized.empty() && m_afterAllDeserialized.back() == object) {
        return;
    }
    m_afterAllDeserialized.push_back(object);
}

void KRNativeFormatIO::forgetAfterAllDeserializedCalls(const KRSerializable* object) {
    // Takes out every entry of the object, not just the last: from A, B, A, removing A moves B to
    // the front and the erase cuts the rest.
    KRSerializable** kept = std::remove(m_afterAllDeserialized.begin(), m_afterAllDeserialized.end(), object);
    m_afterAllDeserialized.erase(kept, m_afterAllDeserialized.end());
}
