#pragma once

#include <cstdint>

// The framework's result code. The values are stored in files and passed
// across the engine's interface: never renumber them.
// KRStringServer::retCodeAsString gives their texts.
enum _KRRetCode : std::int32_t {
    RC_OK = 0,
    RC_FAILED = 1,
    RC_BAD_INPUT = 2,
    RC_ABORTED = 3,
    RC_FILE_ACCESS_ERROR = 4,
    RC_FILE_CONTENT_ERROR = 5,
    RC_FILE_DO_NOT_EXIST = 6
};
