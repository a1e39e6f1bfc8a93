#pragma once

#include <initializer_list>
#include <utility>

// The wording the program's windows fall back on: a text resource is
// registered under each id that the loaded resources do not define, so that
// titles and buttons read as words even without a resource file. A text
// that is defined already is left as it is.
class KRDefaultTexts {
public:
    using Entry = std::pair<const char*, const char*>;

    KRDefaultTexts() = delete;

    // The id and the UTF-8 text of each entry.
    static void ensure(std::initializer_list<Entry> entries);
};
