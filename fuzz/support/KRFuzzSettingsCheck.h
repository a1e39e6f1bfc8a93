#pragma once

#include <string>

class Zozedude_RemeshingData;

// Compares the settings a settings file carries between the run that wrote
// it and the run that read it back: every key the writer writes must come
// back exactly (floats bit for bit, NaN as NaN); a key the writer leaves
// out for its value (a negative target, no thread count) must come back as
// the same kind of value.
class KRFuzzSettingsCheck {
public:
    KRFuzzSettingsCheck() = delete;

    // The keys that differ, as "key: written / read" lines; empty when none.
    static std::string differences(const Zozedude_RemeshingData& written, const Zozedude_RemeshingData& read);
};
