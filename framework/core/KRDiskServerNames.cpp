// The name side of KRDiskServer: operations on path texts alone.

#include "framework/core/KRDiskServer.h"

#include "framework/core/KRStringServer.h"

#include <string>

namespace {

// Both string kinds follow one grammar; these helpers work on either.
template <typename S>
using CharOf = typename S::value_type;

// S stands in a non-deduced context here, so each caller has to name the string type itself, as in
// isSeparator<S>(c).
template <typename S>
bool isSeparator(CharOf<S> c) {
    return c == CharOf<S>('/') || c == CharOf<S>('\\');
}

// Position of the last '/' or '\', npos when there is none.
template <typename S>
size_t lastSeparator(S const& text) {
    // find_last_of reads this array as a C string, so the closing zero has to stay: it marks the
    // end of the set.
    const CharOf<S> separators[] = {CharOf<S>('/'), CharOf<S>('\\'), CharOf<S>(0)};
    return text.find_last_of(separators);
}

template <typename S>
size_t lastDot(S const& text) {
    return text.rfind(CharOf<S>('.'));
}

template <typename S>
void replaceChar(S& text, CharOf<S> from, CharOf<S> to) {
    for (auto& c : text) {
        if (c == from) {
            c = to;
        }
    }
}

// Gives the extension with exactly one dot put in front when it has none: "txt" becomes ".txt" and
// ".txt" stays as it is. An empty ext becomes ".", which callers must allow for.
template <typename S>
S dotted(S const& ext) {
    if (!ext.empty() && ext[0] == CharOf<S>('.')) {
        return ext;
    }
    S result;
    result.push_back(CharOf<S>('.'));
    result += ext;
    return result;
}

// The dot that the splitting operations count: the last '.' when it lies
// after the last separator (or there is no separator).
template <typename S>
size_t extensionDot(S const& text) {
    const size_t dot = lastDot(text);
    if (dot == S::npos) {
        return S::npos;
    }
    const size_t sep = lastSeparator(text);
    // A dot in a folder name does not count: in "a.b/c" the dot is at 1 and the separator at 3, so
    // the answer is npos.
    if (sep != S::npos && dot < sep) {
        return S::npos;
    }
    return dot;
}

// Cuts the text into three pieces: "a/b.c/d.txt" gives path "a/b.c/", name "d" and ext "txt". The
// path keeps its separator while the dot goes into neither name nor ext, so "d" and "d." give the
// same three pieces. With ".cfg" the name is empty and ext is "cfg".
template <typename S>
void splitComponents(S& path, S& name, S& ext, S const& fullIn) {
    const S full = fullIn;  // the outputs may alias the input
    const size_t sep = lastSeparator(full);
    const size_t nameStart = sep == S::npos ? 0 : sep + 1;
    const size_t dot = extensionDot(full);
    path = full.substr(0, nameStart);
    if (dot == S::npos) {
        name = full.substr(nameStart);
        ext.clear();
        return;
    }
    name = full.substr(nameStart, dot - nameStart);
    ext = full.substr(dot + 1);
}

// Splits at the last separator without looking at dots: "a/b.txt" gives folder "a" or "a/",
// depending on keepSeparator, and last "b.txt". For "/x" without the separator the folder comes
// out empty, just as for a bare "x".
template <typename S>
void splitPath(S& folder, S& last, S const& fullIn, bool keepSeparator) {
    // The copy lets folder or last be the same object as fullIn; otherwise the write to folder
    // would destroy the text that last is then cut from.
    const S full = fullIn;
    const size_t sep = lastSeparator(full);
    if (sep == S::npos) {
        folder.clear();
        last = full;
        return;
    }
    folder = full.substr(0, keepSeparator ? sep + 1 : sep);
    last = full.substr(sep + 1);
}

// Leaves what follows the last separator, so "a/b/" becomes empty. The answer is true even when
// there was nothing to remove.
template <typename S>
bool removeFolderPart(S& path) {
    const size_t sep = lastSeparator(path);
    if (sep != S::npos) {
        path.erase(0, sep + 1);
    }
    return true;
}

// Keeps the folder part: "a/b.txt" becomes "a/" or "a". Without a separator the text stays whole
// and the answer is false, so a caller must check the answer before taking the text for a folder.
template <typename S>
bool cutAtLastSeparator(S& path, bool keepSeparator) {
    const size_t sep = lastSeparator(path);
    if (sep == S::npos) {
        return false;
    }
    path.erase(keepSeparator ? sep + 1 : sep);
    return true;
}

// Adds a '/' only when folder does not already end in either separator: "a" and "a/" both give
// "a/f", and "a\" gives "a\f". An empty folder gives "/f", a path from the root, so callers with a
// possibly empty folder must handle that case first.
template <typename S>
S joinPath(S const& folder, S const& file) {
    S result = folder;
    if (result.empty() || !isSeparator<S>(result.back())) {
        result.push_back(CharOf<S>('/'));
    }
    result += file;
    return result;
}

template <typename S>
bool cutFromLastDot(S& name) {
    const size_t dot = lastDot(name);
    if (dot == S::npos) {
        return false;
    }
    name.erase(dot);
    return true;
}

// With name "a.txt" and suffix "_1" the result is "a_1.txt"; without a dot the suffix goes to the
// end, "a" becoming "a_1".
template <typename S>
S insertBeforeLastDot(S const& name, S const& suffix) {
    S result = name;
    const size_t dot = lastDot(result);
    result.insert(dot == S::npos ? result.size() : dot, suffix);
    return result;
}

// Only the part after the last dot counts, so "a/b.tar.gz" gives "gz". No dot and a trailing dot
// both give an empty text.
template <typename S>
S extensionOf(S const& path) {
    const size_t dot = extensionDot(path);
    return dot == S::npos ? S() : S(path.substr(dot + 1));
}

// Replaces name and extension together: "a/b.txt" with "c.png" gives "a/c.png".
template <typename S>
S changeNameInPath(S const& full, S const& newName) {
    S path, name, ext;
    splitComponents(path, name, ext, full);
    // joinPath would turn an empty path into a leading '/', moving a bare file name to the root.
    return path.empty() ? newName : joinPath(path, newName);
}

// Splits the extension off first so that incrementSuffix works on the bare name, then puts the
// pieces together again.
template <typename S>
S nextNumberedName(S const& full) {
    S path, name, ext;
    splitComponents(path, name, ext, full);
    KRStringServer::incrementSuffix(name, 1, 1);
    // Asks for the dot rather than for a non-empty ext, because "a." has an empty ext too and must
    // keep its dot.
    if (extensionDot(full) != S::npos) {
        name.push_back(CharOf<S>('.'));
        name += ext;
    }
    return path.empty() ? name : joinPath(path, name);
}

// Takes text by value, so the caller's string is left unchanged.
template <typename S>
S unixified(S text) {
    replaceChar<S>(text, CharOf<S>('\\'), CharOf<S>('/'));
    return text;
}

// Leading "./", "../", "." or ".." step of a path: 1 for the current folder,
// 2 for the parent, 0 when the path does not start with one. stepLength gets
// the characters the step takes, its separator included.
int leadingStep(KRStringW const& path, size_t start, size_t& stepLength) {
    size_t dots = 0;
    // Counting stops at three dots, which is enough to tell "..." from a real step.
    while (start + dots < path.size() && dots < 3 && path[start + dots] == L'.') {
        ++dots;
    }
    if (dots == 0 || dots > 2) {
        return 0;
    }
    const size_t end = start + dots;
    // A path that ends right after its dots is a step as well: ".." gives 2 with stepLength 2,
    // whereas "../x" gives 2 with stepLength 3.
    if (end == path.size()) {
        stepLength = dots;
        return static_cast<int>(dots);
    }
    // Dots followed by another character begin a name, such as ".cfg" or "..x". stepLength is not
    // written when the answer is 0.
    if (!isSeparator<KRStringW>(path[end])) {
        return 0;
    }
    stepLength = dots + 1;
    return static_cast<int>(dots);
}

// True for an empty text as well; parentFolder relies on this before it calls back().
bool isAllSeparators(KRStringW const& text) {
    for (wchar_t c : text) {
        if (!isSeparator<KRStringW>(c)) {
            return false;
        }
    }
    return true;
}

// The folder one level above folder, textually. The root stays the root; a
// folder that cannot be cut (ending in a "." or ".." step) gets a ".." step
// appended instead.
KRStringW parentFolder(KRStringW folder) {
    // Handled before the general "." case below, which would give "./.." here.
    if (folder == L".") {
        return KRStringW(L"..");
    }
    // Returns an empty folder or a root unchanged. Past this point folder holds at least one other
    // character, so the loop below ends before the text is empty.
    if (isAllSeparators(folder)) {
        return folder;
    }
    while (isSeparator<KRStringW>(folder.back())) {
        folder.pop_back();
    }
    const size_t sep = lastSeparator(folder);
    const KRStringW last = sep == KRStringW::npos ? folder : KRStringW(folder.substr(sep + 1));
    // Cutting off a ".." would go down rather than up, so the step is added: "../.." is the parent
    // of "..".
    if (last == L"." || last == L"..") {
        return joinPath(folder, KRStringW(L".."));
    }
    // A single name such as "a" lies in the current folder.
    if (sep == KRStringW::npos) {
        return KRStringW(L".");
    }
    folder.erase(sep);
    // For "/a" the cut leaves nothing, and the '/' is put back so that the result stays the root
    // instead of an empty path.
    if (folder.empty() || isAllSeparators(folder)) {
        folder.push_back(L'/');
    }
    return folder;
}

}  // namespace

// ---- Comparison, separators and cleaning ------------------------------------

bool KRDiskServer::compareFileName(KRStringC const& a, KRStringC const& b) {
    // Only the kind of separator is evened out: "a\b" equals "a/b", but "A" and "a" differ.
    return unixified<KRStringC>(a) == unixified<KRStringC>(b);
}

bool KRDiskServer::compareFileName(KRStringW const& a, KRStringW const& b) {
    return unixified<KRStringW>(a) == unixified<KRStringW>(b);
}

void KRDiskServer::compareFileName_prepare(KRStringW& name) {
    unixifyFileName(name);
    name.toLower();
}

// Prepares only other. The first argument must already have gone through compareFileName_prepare,
// which lets one name be compared with many without preparing it again each time.
bool KRDiskServer::compareFileName_prepared1(KRStringW const& prepared, KRStringW const& other) {
    KRStringW copy = other;
    compareFileName_prepare(copy);
    return copy == prepared;
}

void KRDiskServer::unixifyFileName(KRStringC& path) { replaceChar<KRStringC>(path, '\\', '/'); }

void KRDiskServer::unixifyFileName(KRStringW& path) { replaceChar<KRStringW>(path, L'\\', L'/'); }

KRStringC KRDiskServer::getUnixifiedFileName(KRStringC const& path) { return unixified<KRStringC>(path); }

KRStringW KRDiskServer::getUnixifiedFileName(KRStringW const& path) { return unixified<KRStringW>(path); }

void KRDiskServer::windowsifyFileName(KRStringC& path) { replaceChar<KRStringC>(path, '/', '\\'); }

void KRDiskServer::windowsifyFileName(KRStringW& path) { replaceChar<KRStringW>(path, L'/', L'\\'); }

KRStringC KRDiskServer::getWindowsifiedFileName(KRStringC const& path) {
    KRStringC copy = path;
    windowsifyFileName(copy);
    return copy;
}

KRStringW KRDiskServer::getWindowsifiedFileName(KRStringW const& path) {
    KRStringW copy = path;
    windowsifyFileName(copy);
    return copy;
}

// Drops the listed characters without a replacement. Both separators are among them, so this is
// for a single name: "a/b:c" would become "abc". A name made only of such characters comes back
// empty.
KRStringC KRDiskServer::removeFilenameInvalidChars(KRStringC const& name) {
    static const std::string invalid = "\\/:*?\"<>|";
    KRStringC result;
    result.reserve(name.size());
    for (char c : name) {
        if (invalid.find(c) == std::string::npos) {
            result.push_back(c);
        }
    }
    return result;
}

KRStringW KRDiskServer::removeFilenameInvalidChars(KRStringW const& name) {
    return KRStringServer::fromNonUnicode(removeFilenameInvalidChars(KRStringServer::toAscii(name)));
}

KRStringC KRDiskServer::cleanPath(KRStringC const& path) { return path; }

KRStringW KRDiskServer::cleanPath(KRStringW const& path) { return path; }

bool KRDiskServer::isRelativePath(KRStringC const& path) {
    return isRelativePath(KRStringServer::fromNonUnicode(path));
}

// Judges by the first character alone: "../x" gives true, while "x/y" and an empty path give
// false.
bool KRDiskServer::isRelativePath(KRStringW const& path) { return !path.empty() && path[0] == L'.'; }

void KRDiskServer::makeUniqueFileName(KRStringC&) {}

void KRDiskServer::makeUniqueFileName(KRStringW&) {}

// ---- Extensions ---------------------------------------------------------------

bool KRDiskServer::makeFilenameWithExt(KRStringC& name, KRStringC const& ext) {
    const KRStringC withDot = dotted(ext);
    // The dot is part of the test, so "maptxt" does not count as having the extension "txt" and
    // becomes "maptxt.txt".
    if (name.endsWith(withDot, false)) {
        return false;
    }
    name += withDot;
    return true;
}

bool KRDiskServer::makeFilenameWithExt(KRStringW&, KRStringW const&) { return false; }

bool KRDiskServer::makeFilenameWithoutExt(KRStringC& name, KRStringC const& ext) {
    const KRStringC withDot = dotted(ext);
    if (!name.endsWith(withDot, false)) {
        return false;
    }
    // endsWith has just matched, so name is at least as long as withDot and the subtraction cannot
    // wrap.
    name.erase(name.size() - withDot.size());
    return true;
}

bool KRDiskServer::fileNameHasExtension(KRStringC const& name, KRStringC const& ext) {
    // dotted would turn an empty ext into ".", and then a name like "a." would match.
    if (ext.empty()) {
        return false;
    }
    return name.endsWith(dotted(ext), false);
}

bool KRDiskServer::fileNameHasExtension(KRStringW const& name, KRStringW const& ext) {
    return fileNameHasExtension(KRStringServer::toAscii(name), KRStringServer::toAscii(ext));
}

bool KRDiskServer::fileNameHasExtension(KRStringW const& name, KRStringC const& ext) {
    return fileNameHasExtension(name, KRStringServer::fromNonUnicode(ext));
}

bool KRDiskServer::changeExtension(KRStringC& name, KRStringC const& ext) {
    cutFromLastDot(name);
    return makeFilenameWithExt(name, ext);
}

// Appends ext as given after the kept or added dot, so ext has to come without one: "a.txt" with
// "png" gives "a.png". The narrow form goes through dotted and takes either spelling.
bool KRDiskServer::changeExtension(KRStringW& name, KRStringW const& ext) {
    const size_t dot = lastDot(name);
    if (dot == KRStringW::npos) {
        name.push_back(L'.');
    } else {
        name.erase(dot + 1);
    }
    name += ext;
    return true;
}

bool KRDiskServer::removeExtension(KRStringC& name) { return cutFromLastDot(name); }

bool KRDiskServer::removeExtension(KRStringW& name) { return cutFromLastDot(name); }

KRStringC KRDiskServer::addSuffixToFileName(KRStringC const& name, KRStringC const& suffix) {
    return insertBeforeLastDot(name, suffix);
}

KRStringW KRDiskServer::addSuffixToFileName(KRStringW const& name, KRStringW const& suffix) {
    return insertBeforeLastDot(name, suffix);
}

KRStringC KRDiskServer::getFileNameExtension(KRStringC const& path) { return extensionOf(path); }

KRStringW KRDiskServer::getFileNameExtension(KRStringW const& path) { return extensionOf(path); }

// ---- Folders and file names -------------------------------------------------

void KRDiskServer::getFileNameComponents(KRStringC& path, KRStringC& name, KRStringC& ext, KRStringC const& full) {
    splitComponents(path, name, ext, full);
}

void KRDiskServer::getFileNameComponents(KRStringW& path, KRStringW& name, KRStringW& ext, KRStringW const& full) {
    splitComponents(path, name, ext, full);
}

// The result keeps its closing separator, "a/b.txt" giving "a/", and is empty when full has no
// folder.
KRStringC KRDiskServer::getFileNamePath(KRStringC const& full) {
    KRStringC path, name, ext;
    splitComponents(path, name, ext, full);
    return path;
}

KRStringW KRDiskServer::getFileNamePath(KRStringW const& full) {
    KRStringW path, name, ext;
    splitComponents(path, name, ext, full);
    return path;
}

KRStringC KRDiskServer::getFileNameName(KRStringC const& full) {
    KRStringC path, name, ext;
    splitComponents(path, name, ext, full);
    return name;
}

KRStringW KRDiskServer::getFileNameName(KRStringW const& full) {
    KRStringW path, name, ext;
    splitComponents(path, name, ext, full);
    return name;
}

void KRDiskServer::getPathComponents(KRStringC& folder, KRStringC& last, KRStringC const& full, bool keepSeparator) {
    splitPath(folder, last, full, keepSeparator);
}

void KRDiskServer::getPathComponents(KRStringW& folder, KRStringW& last, KRStringW const& full, bool keepSeparator) {
    splitPath(folder, last, full, keepSeparator);
}

bool KRDiskServer::removePathFromFilename(KRStringC& path) { return removeFolderPart(path); }

bool KRDiskServer::removePathFromFilename(KRStringW& path) { return removeFolderPart(path); }

// When in has no separator the answer is false and out still holds the whole of in.
bool KRDiskServer::extractPathFromFilename(KRStringC& out, KRStringC const& in, bool keepSeparator) {
    out = in;
    return cutAtLastSeparator(out, keepSeparator);
}

bool KRDiskServer::extractPathFromFilename(KRStringW& out, KRStringW const& in, bool keepSeparator) {
    out = in;
    return cutAtLastSeparator(out, keepSeparator);
}

bool KRDiskServer::extractPathFromFilename(KRStringC& path, bool keepSeparator) {
    return cutAtLastSeparator(path, keepSeparator);
}

bool KRDiskServer::extractPathFromFilename(KRStringW& path, bool keepSeparator) {
    return cutAtLastSeparator(path, keepSeparator);
}

KRStringC KRDiskServer::concatPathAndFileName(KRStringC const& folder, KRStringC const& file) {
    return joinPath(folder, file);
}

KRStringW KRDiskServer::concatPathAndFileName(KRStringW const& folder, KRStringW const& file) {
    return joinPath(folder, file);
}

KRStringW KRDiskServer::concatPathAndFileName(KRStringC const& folder, KRStringW const& file) {
    return joinPath(KRStringServer::fromNonUnicode(folder), file);
}

KRStringW KRDiskServer::concatPathAndFileName(KRStringW const& folder, KRStringC const& file) {
    return joinPath(folder, KRStringServer::fromNonUnicode(file));
}

KRStringC KRDiskServer::changeFileNameInPath(KRStringC const& full, KRStringC const& newName) {
    return changeNameInPath(full, newName);
}

KRStringW KRDiskServer::changeFileNameInPath(KRStringW const& full, KRStringW const& newName) {
    return changeNameInPath(full, newName);
}

KRStringC KRDiskServer::incrementFileName(KRStringC const& full) { return nextNumberedName(full); }

KRStringW KRDiskServer::incrementFileName(KRStringW const& full) { return nextNumberedName(full); }

// Resolves the leading steps of path against base, as text only: "../x.txt" with the base file
// "a/b/s.txt" starts from "a/b", goes up to "a" and gives "a/x.txt". The result is absolute only
// if base is. Steps further inside path are not resolved.
KRStringW KRDiskServer::absolutePath(KRStringW const& path, KRStringW const& base, bool baseIsFile) {
    size_t pos = 0;
    size_t stepLength = 0;
    int step = leadingStep(path, pos, stepLength);
    if (step == 0) {
        // A path without a leading step is returned as it is and base plays no part.
        return path;
    }
    // A base file without a folder lies in the current folder, and so does an
    // empty base: neither may turn the result into a path from the root.
    KRStringW folder = base;
    if (baseIsFile) {
        const size_t sep = lastSeparator(base);
        // The root keeps its separator: "/s.txt" lies in "/".
        folder = sep == KRStringW::npos ? KRStringW() : KRStringW(base.substr(0, sep == 0 ? 1 : sep));
    }
    if (folder.empty()) {
        folder = L".";
    }
    // Each round consumes one step and looks for the next at the new pos; a "." step moves pos but
    // leaves folder alone.
    for (; step != 0; step = leadingStep(path, pos, stepLength)) {
        if (step == 2) {
            folder = parentFolder(folder);
        }
        pos += stepLength;
        // Repeated separators after a step belong to it: ".//x" is "./x".
        while (pos < path.size() && isSeparator<KRStringW>(path[pos])) {
            ++pos;
        }
    }
    // The path held nothing but steps, so the folder itself is the answer, without a separator
    // being added.
    if (pos == path.size()) {
        return folder;
    }
    return joinPath(folder, KRStringW(path.substr(pos)));
}

KRStringC KRDiskServer::absolutePath(KRStringC const& path, KRStringC const& base, bool baseIsFile) {
    return KRStringServer::toAscii(
        absolutePath(KRStringServer::fromNonUnicode(path), KRStringServer::fromNonUnicode(base), baseIsFile));
}
