#include "framework/params/KRBinaryFileParamHelper.h"

#include "framework/core/KRClassType.h"
#include "framework/params/KRParam.h"
#include "framework/params/KRParamPool.h"

#include <memory>

namespace {

// The smallest record: the header, then the lengths of the class name and
// of the id.
constexpr unsigned int kMinRecordBlocSize = 8 + 4 + 4;

// A new default parameter of the named class; null unless the class is
// registered, derives from KRParam and can be instantiated.
std::unique_ptr<KRParam> createParamOfClass(const KRClassType& type) {
    if (!type.derivesFrom(*KRParam::getClassTypeStatic())) {
        return nullptr;
    }
    std::unique_ptr<KRTyped> made(type.createInstance());
    KRParam* param = dynamic_cast<KRParam*>(made.get());
    if (param == nullptr) {
        return nullptr;
    }
    made.release();
    return std::unique_ptr<KRParam>(param);
}

}  // namespace

bool KRBinaryFileParamHelper::valueTaken(RecordResult result) {
    return result == RecordResult::kLoaded || result == RecordResult::kConverted || result == RecordResult::kCreated;
}

void KRBinaryFileParamHelper::writeParamValue(const KRParam* param) {
    if (param != nullptr) {
        param->onSaveValue(m_file);
    }
}

void KRBinaryFileParamHelper::writeParamTypeAndValue(const KRParam* param) { writeParamValue(param); }

bool KRBinaryFileParamHelper::readParamValue(KRParam* param) { return param != nullptr && param->onLoadValue(m_file); }

bool KRBinaryFileParamHelper::readParamTypeAndValue(KRParam* param) { return readParamValue(param); }

bool KRBinaryFileParamHelper::readParamValue(KRParam* param, const KRClassType& storedClass) {
    if (param == nullptr) {
        return false;
    }
    // Checked before anything is made: the class comes from a file.
    std::unique_ptr<KRParam> stored = createParamOfClass(storedClass);
    if (stored == nullptr) {
        return false;
    }
    // A payload cut short leaves the instance at its construction value,
    // which must not reach param.
    if (!stored->onLoadValue(m_file)) {
        return false;
    }
    return param->copyValue(stored.get(), nullptr);
}

bool KRBinaryFileParamHelper::writeParamRecord(const KRParam* param) {
    if (param == nullptr || !m_file.isOpen()) {
        return false;
    }
    if (!m_file.writeClassType(param) || !m_file.writeStringC(param->getId())) {
        return false;
    }
    param->onSaveValue(m_file);
    return true;
}

bool KRBinaryFileParamHelper::writeParamRecordBloc(const KRParam* param, int blocId) {
    if (param == nullptr) {
        return false;
    }
    const bool headerWritten = m_file.writeBlocHeader(KRBinFileBlocHeader(static_cast<unsigned int>(blocId)));
    const bool recordWritten = headerWritten && writeParamRecord(param);
    // Ended in every case, so that the caller's bloc nesting stays paired.
    const bool ended = m_file.endWriteBloc(true);
    return headerWritten && recordWritten && ended;
}

KRBinaryFileParamHelper::RecordResult KRBinaryFileParamHelper::readParamRecordBloc(
    KRParamPool& pool, const KRBinFileBlocHeader& header, const KRBinaryFile::ReadBlocData& data, KRParam** receiver) {
    KRParam* taker = nullptr;
    const RecordResult result = readRecordBody(pool, header, data, taker);
    // Whatever the record held, the next bloc starts at this bloc's end.
    m_file.skipBloc(header, data);
    if (receiver != nullptr) {
        *receiver = valueTaken(result) ? taker : nullptr;
    }
    return result;
}

KRBinaryFileParamHelper::RecordResult KRBinaryFileParamHelper::readRecordBody(KRParamPool& pool,
                                                                              const KRBinFileBlocHeader& header,
                                                                              const KRBinaryFile::ReadBlocData& data,
                                                                              KRParam*& receiver) {
    if (!m_file.isOpen() || data.startPos < 0 || header.size < kMinRecordBlocSize || !blocIsWhole(header, data)) {
        return RecordResult::kDamaged;
    }
    const long long end = data.startPos + static_cast<long long>(header.size);
    KRStringC className;
    KRStringC id;
    if (!m_file.readClassType(className) || !m_file.readStringC(id) || m_file.getPosition() > end) {
        return RecordResult::kDamaged;
    }
    const KRClassType* type = KRClassType::getFromName(className.c_str());
    std::unique_ptr<KRParam> stored = type != nullptr ? createParamOfClass(*type) : nullptr;
    if (stored == nullptr) {
        return RecordResult::kUnknownClass;
    }
    // The record is first read into a parameter of its own class, which no
    // one listens to: only a payload that ends exactly at the bloc's end
    // reaches the pool, so a damaged record changes nothing.
    const long long payloadStart = m_file.getPosition();
    if (!stored->onLoadValue(m_file) || m_file.getPosition() != end) {
        return RecordResult::kDamaged;
    }
    KRParam* existing = pool.findParam(id);
    if (existing == nullptr) {
        stored->setId_internal(id);
        receiver = stored.release();
        pool.addParam(receiver);
        return RecordResult::kCreated;
    }
    receiver = existing;
    if (existing->getClassType() != type) {
        return existing->copyValue(stored.get(), nullptr) ? RecordResult::kConverted : RecordResult::kNotConverted;
    }
    // The parameter's own loader, so that loading behaves exactly as for
    // any change of that type (clamping, events, auto-save request).
    if (!seekInBloc(data, payloadStart - data.startPos)) {
        return RecordResult::kDamaged;
    }
    return existing->onLoadValue(m_file) ? RecordResult::kLoaded : RecordResult::kDamaged;
}

bool KRBinaryFileParamHelper::blocIsWhole(const KRBinFileBlocHeader& header,
                                          const KRBinaryFile::ReadBlocData& data) const {
    unsigned char last = 0;
    const bool whole = seekInBloc(data, static_cast<long long>(header.size) - 1) && m_file.readData(&last, 1);
    return seekInBloc(data, 8) && whole;
}

bool KRBinaryFileParamHelper::seekInBloc(const KRBinaryFile::ReadBlocData& data, long long offset) const {
    // skipBloc moves to the bloc's start plus a size: a header of that size
    // reaches any position inside the bloc past its own header.
    if (offset < 8 || offset > 0xFFFFFFFFLL) {
        return false;
    }
    return m_file.skipBloc(KRBinFileBlocHeader(0, static_cast<unsigned int>(offset)), data);
}
