/*
 * Keeps the log as one static vector shared by the whole process, made on the first call of
 * lines().
 */
#include "KRUITestLog.h"

std::vector<std::string>& KRUITestLog::lines() {
    static std::vector<std::string> log;
    return log;
}

// Returns copies, which stay valid after clear(); an empty prefix matches every line.
std::vector<std::string> KRUITestLog::withPrefix(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : lines()) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            out.push_back(line);
        }
    }
    return out;
}

int KRUITestLog::count(const std::string& line) {
    int n = 0;
    for (const std::string& entry : lines()) {
        n += entry == line ? 1 : 0;
    }
    return n;
}
