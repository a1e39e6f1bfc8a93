#pragma once

#include "framework/core/KRBinaryFile.h"

class KRClassType;
class KRParam;
class KRParamPool;

// Stores parameters in binary block files.
//
// A value payload is what a parameter's onSaveValue writes; its layout
// depends on the parameter's class and carries no length of its own.
//
// A parameter record is one stored parameter:
//   class name   the registered class name (KRBinaryFile::writeClassType)
//   id           the parameter id (KRBinaryFile::writeStringC)
//   payload      the value payload of that class
// A record is kept in a bloc of its own (the preference files and the scene
// objects give each record one bloc), which lets a reader check that the
// record is whole and step over a record it cannot use.
//
// Works on a file the caller opened and keeps open while the helper is used.
class KRBinaryFileParamHelper {
public:
    // How reading one record bloc ended. In every case but kDamaged with a
    // bloc size below 8 the file is left at the end of the bloc, so one odd
    // record never shifts the records after it.
    enum class RecordResult {
        // An existing parameter of the record's class read the value.
        kLoaded,
        // An existing parameter of another class took the record's value
        // through its own conversion (copyValue).
        kConverted,
        // An existing parameter of another class refused the record's value:
        // it keeps its value.
        kNotConverted,
        // No parameter had the id: one of the record's class was made, given
        // the id and the value, and added to the pool.
        kCreated,
        // The class name is unknown or names no parameter class: skipped,
        // nothing changed.
        kUnknownClass,
        // The record could not be read whole (the file ends inside the bloc,
        // the record does not fill its bloc exactly, a length is invalid, no
        // file is open): nothing changed.
        kDamaged,
    };
    // True for the results where a value reached a parameter.
    static bool valueTaken(RecordResult result);

    explicit KRBinaryFileParamHelper(KRBinaryFile& file) : m_file(file) {}

    // ---- Payloads -----------------------------------------------------------

    // param's onSaveValue on the file; nothing for null.
    void writeParamValue(const KRParam* param);
    // The same: the payload alone, no class name.
    void writeParamTypeAndValue(const KRParam* param);
    // param's onLoadValue on the file: the payload is read with param's own
    // layout. False for null and when the payload could not be read whole
    // (param then keeps its value).
    bool readParamValue(KRParam* param);
    // The same as readParamValue.
    bool readParamTypeAndValue(KRParam* param);
    // Reads a payload stored by a parameter of storedClass and hands the
    // value to param's copyValue (no source), which converts it or refuses
    // it. Nothing is read, and false returned, when storedClass is not a
    // parameter class or cannot be instantiated, or param is null. False also,
    // with param unchanged, when the payload could not be read whole or param
    // refused the conversion.
    bool readParamValue(KRParam* param, const KRClassType& storedClass);

    // ---- Records ------------------------------------------------------------

    // Writes param's record (class name, id, payload). False when no file is
    // open, param is null, or the class name or id could not be written.
    bool writeParamRecord(const KRParam* param);
    // Writes a bloc of the given id holding param's record alone, its size
    // patched. False when any part could not be written.
    bool writeParamRecordBloc(const KRParam* param, int blocId);

    // Reads the record that fills the bloc whose header was just read with
    // KRBinaryFile::readBlocHeader(header, data), into pool:
    // - The bloc must lie whole in the file and the record must fill it
    //   exactly; otherwise kDamaged and nothing changes (a truncated file
    //   keeps every value the pool held).
    // - With an existing first parameter of that id: of the record's class, it
    //   reads the payload with its onLoadValue (kLoaded); of another class, it
    //   takes the value through copyValue from a parameter of the record's
    //   class (kConverted or kNotConverted).
    // - Without one: a new parameter of the record's class, only when that
    //   class derives from KRParam, with the id, added to the pool
    //   (kCreated).
    // - An unknown or non-parameter class name: kUnknownClass.
    // The file is then at the bloc's end (see RecordResult). When receiver is
    // not null it gets the parameter that took the value, null otherwise.
    RecordResult readParamRecordBloc(KRParamPool& pool, const KRBinFileBlocHeader& header,
                                     const KRBinaryFile::ReadBlocData& data, KRParam** receiver = nullptr);

private:
    RecordResult readRecordBody(KRParamPool& pool, const KRBinFileBlocHeader& header,
                                const KRBinaryFile::ReadBlocData& data, KRParam*& receiver);
    // True when the bloc's last byte can be read; the file is then back at
    // the start of the bloc's body.
    bool blocIsWhole(const KRBinFileBlocHeader& header, const KRBinaryFile::ReadBlocData& data) const;
    // Moves to the bloc's start plus offset, an offset past the header (8 or
    // more).
    bool seekInBloc(const KRBinaryFile::ReadBlocData& data, long long offset) const;

    KRBinaryFile& m_file;
};
