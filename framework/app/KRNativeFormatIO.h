#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRBinaryFile.h"

#include <type_traits>

class KRClassType;
class KRSerializable;
class KRTyped;

// The base of the native binary file readers and writers. It owns the binary
// file the objects write to and read from, writes and reads objects by their
// registered class name, writes and reads the internal message blocs that
// structure such a file, and keeps the objects that asked to be called once
// the whole file has been read.
//
// A derived reader or writer lays out its own file (header, message values,
// bloc types other than the internal message bloc) and decides when the
// after-all-deserialized calls are made.
//
// Objects are recreated from a class name found in the file only when that
// class derives from the class the caller expects: a file can never make the
// reader construct an object of an unrelated class.
//
// Not copyable: it owns its file.
class KRNativeFormatIO {
public:
    // The bloc type of an internal message bloc.
    static constexpr unsigned int kInternalMsgBlocId = 5;

    // The file closed, in wide-string mode 0 (UTF-8 with a 32-bit byte
    // count); both halves flags false, header values 0, list empty.
    KRNativeFormatIO();
    // Frees the after-all-deserialized list (its objects are not touched) and
    // closes the file. Virtual: the scene file's reader derives from it, and
    // records ask the stream they are given whether it is one.
    virtual ~KRNativeFormatIO();
    KRNativeFormatIO(const KRNativeFormatIO&) = delete;
    KRNativeFormatIO& operator=(const KRNativeFormatIO&) = delete;

    // True while a native file is being read / written. A derived reader
    // (writer) sets the flag for as long as it runs and restores its former
    // value when it returns.
    static bool isLoading() { return m_isLoading; }
    static bool isSaving() { return m_isSaving; }
    static bool m_isLoading;
    static bool m_isSaving;

    KRBinaryFile& getBinaryFile() { return m_file; }
    const KRBinaryFile& getBinaryFile() const { return m_file; }

    // Set by a writer while it writes the undo (redo) half of an undo stack,
    // for the undo items that save differently in the two halves.
    bool isWritingUndoHalf() const { return m_writingUndoHalf; }
    void setWritingUndoHalf(bool on) { m_writingUndoHalf = on; }
    bool isWritingRedoHalf() const { return m_writingRedoHalf; }
    void setWritingRedoHalf(bool on) { m_writingRedoHalf = on; }

    // ---- Objects by class name ----

    // Writes the object's class name, then its onSerialize. False when the
    // object is null (nothing written), when the name could not be written
    // (onSerialize is then not called) or when onSerialize returns false.
    bool writeSerializableObject(const KRSerializable* object);
    // Reads a class name and, when it names a registered, non-abstract class
    // derived from KRSerializable, creates an empty object of it and calls
    // its onDeserialize. Null when the name cannot be read, is empty, unknown
    // or of another branch of classes (nothing is constructed then), and when
    // onDeserialize returns false: the partly read object is destroyed, after
    // its entries are taken out of the after-all-deserialized list. The
    // caller owns the object.
    KRSerializable* readSerializableObject();

    // Writes the object's class name only (the empty name for null); false
    // when it could not be written.
    bool writeTypedObject(const KRTyped* object);
    // Reads a class name and returns a new default object of that class, with
    // nothing read into it, when the class is expectedBase or derives from
    // it. Null for an empty, unknown or unrelated name, for an abstract class,
    // and for the root class KRTyped as expectedBase (which would admit any
    // class). The caller owns the object.
    KRTyped* readTypedObject(const KRClassType& expectedBase);
    template <typename X>
    X* readTypedObject() {
        static_assert(std::is_base_of<KRTyped, X>::value, "X must derive from KRTyped");
        return m_file.readClassTypeAndCreateObj<X>();
    }

    // ---- Internal message blocs ----

    // Writes one complete bloc of type 5 holding the 32-bit message: the
    // header, the message, then the bloc's size (12) patched in. False when
    // any part could not be written.
    bool writeInternalMsgBloc(int message);
    // The message of an internal message bloc whose header the caller has
    // already read; -1 (no message) when it cannot be read.
    int readInternalMsg();

    // ---- After-all-deserialized calls ----

    // Appends object to the list, unless it is already the last entry; null
    // is ignored. An object may appear several times when other requests
    // came in between.
    void askForAfterAllDeserializedCall(KRSerializable* object);
    const KRArray<KRSerializable*>& getAfterAllDeserializedList() const { return m_afterAllDeserialized; }

    // ---- Header values, filled and read by the derived file formats ----

    static constexpr int kNumHeaderInts = 7;
    // The first one is the file version.
    int m_headerInts[kNumHeaderInts] = {};
    bool m_headerFlag = false;
    int getFileVersion() const { return m_headerInts[0]; }

    // The version of the mesh-map records, taken from the scene file's header
    // by its reader; 0 when the header carries none (older files), in which
    // case each map record starts with its own version.
    int getMapsFormatVersion() const { return m_mapsFormatVersion; }
    void setMapsFormatVersion(int version) { m_mapsFormatVersion = version; }
    int m_mapsFormatVersion = 0;

    // The version of the mesh records, taken from the scene file's header by
    // its reader (in files of version 2 and lower, from each record); 0 when
    // the stream carries none: the records are of the current layout.
    int getMeshFormatVersion() const { return m_meshFormatVersion; }
    void setMeshFormatVersion(int version) { m_meshFormatVersion = version; }
    int m_meshFormatVersion = 0;

private:
    void forgetAfterAllDeserializedCalls(const KRSerializable* object);

    bool m_writingUndoHalf = false;
    bool m_writingRedoHalf = false;
    KRBinaryFile m_file;
    KRArray<KRSerializable*> m_afterAllDeserialized;
};
