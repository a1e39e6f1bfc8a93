#pragma once

#include <string>
#include <vector>

// What the recording doubles saw, in order: one line per call, "what:who"
// with who the component's debug text. Tests clear it and read it.
class KRUITestLog {
public:
    static std::vector<std::string>& lines();
    static void clear() { lines().clear(); }
    static void add(const std::string& line) { lines().push_back(line); }
    // The lines that start with prefix, in order.
    static std::vector<std::string> withPrefix(const std::string& prefix);
    // How many lines equal line.
    static int count(const std::string& line);
};
