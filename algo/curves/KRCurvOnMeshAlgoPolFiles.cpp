// Polyline text files (".pol"): one polyline per file, read singly or as a
// numbered series sharing a path prefix.
//
// A file is a flag line (open or closed, not applied), a count line (only a
// reservation hint) and one point per line, "x y z" with single spaces; the
// first empty line or the end of the file ends it. Files come from outside:
// the count only reserves within the point limit, and a file with more
// points than the limit or a coordinate that is no finite float is refused
// whole, so no such value reaches a curve.

#include "algo/curves/KRCurvOnMeshAlgo.h"
#include "framework/core/KRDateTime.h"
#include "framework/core/KRDiskServer.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRStringW.h"

#include <sys/stat.h>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kMaxSeriesFiles = 999;
constexpr long long kMaxPolFilePoints = 1000000;

enum class KRPolRead { kNotOpened, kRefused, kRead };

void refuse(const KRStringC& path, const char* reason) {
    KRLogServer::userLog("Polyline file refused (%s): %s", reason, path.c_str());
}

// A coordinate text: false when it is a number that is not a finite float.
// Text that does not parse as a number reads as 0.
bool parseCoordinate(const KRStringC& text, float& value) {
    bool isNumber = false;
    const double wide = text.toDouble(&isNumber);
    value = 0.0f;
    if (!isNumber) {
        return true;
    }
    if (!std::isfinite(wide) || std::fabs(wide) > FLT_MAX) {
        return false;
    }
    value = text.toFloat();
    return true;
}

enum class KRPointLine { kSkipped, kPoint, kBadNumber };

// "x y z": x before the first space, y between the first and the second, z
// from the second to the end. No space at all, a first space at the start or
// no second space: the line is skipped.
KRPointLine parsePointLine(const KRStringC& line, KRVec3f& point) {
    const size_t first = line.find(' ');
    if (first == std::string::npos || first == 0) {
        return KRPointLine::kSkipped;
    }
    const size_t second = line.find(' ', first + 1);
    if (second == std::string::npos) {
        return KRPointLine::kSkipped;
    }
    const bool parsed = parseCoordinate(KRStringC(line.substr(0, first)), point.x) &&
                        parseCoordinate(KRStringC(line.substr(first + 1, second - first - 1)), point.y) &&
                        parseCoordinate(KRStringC(line.substr(second + 1)), point.z);
    return parsed ? KRPointLine::kPoint : KRPointLine::kBadNumber;
}

KRPolRead readPoints(FILE* file, KRArray<KRVec3f>& points, const KRStringC& path) {
    KRStringC line;
    // The flag line, then the count line.
    for (int header = 0; header < 2; ++header) {
        KRDiskServer::readTextLine(file, line);
        if (line.empty()) {
            return KRPolRead::kRead;
        }
    }
    bool isCount = false;
    const int count = line.toInt(&isCount);
    if (isCount && count > 0) {
        points.reserve(std::min<long long>(count, kMaxPolFilePoints));
    }
    while (KRDiskServer::readTextLine(file, line) && !line.empty()) {
        KRVec3f point;
        const KRPointLine read = parsePointLine(line, point);
        if (read == KRPointLine::kBadNumber) {
            refuse(path, "a coordinate is not a finite number");
            return KRPolRead::kRefused;
        }
        if (read == KRPointLine::kSkipped) {
            continue;
        }
        if (points.size() == kMaxPolFilePoints) {
            refuse(path, "too many points");
            return KRPolRead::kRefused;
        }
        points.push_back(point);
    }
    return KRPolRead::kRead;
}

// A refused file leaves points as they were.
KRPolRead readPolFile(KRArray<KRVec3f>& points, const KRStringC& path) {
    if (path.empty()) {
        return KRPolRead::kNotOpened;
    }
    FILE* file = KRDiskServer::fileOpen(KRStringW(path), "r");
    if (file == nullptr) {
        return KRPolRead::kNotOpened;
    }
    KRArray<KRVec3f> read;
    const KRPolRead result = readPoints(file, read, path);
    std::fclose(file);
    if (result == KRPolRead::kRead) {
        points.push_back(read);
    }
    return result;
}

KRDateTime fileDate(const KRStringC& path) {
    KRDateTime created;
    KRDateTime modified;
    KRDiskServer::getFileDates(path, &created, &modified, nullptr);
    return created < modified ? modified : created;
}

// A numbered name that exists as a regular file: the disk services do not
// tell folders from files, and a series never deletes a folder.
bool isSeriesFile(const KRStringC& name) {
    struct stat info;
    return KRDiskServer::fileExists(name) && ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

KRStringC KRCurvOnMeshAlgo::polFileName(const KRStringC& prefix, int index) {
    KRStringC name;
    if (index < 10) {
        name.printf("%s00%d.pol", prefix.c_str(), index);
    } else if (index < 100) {
        name.printf("%s0%d.pol", prefix.c_str(), index);
    } else {
        name.printf("%s%d.pol", prefix.c_str(), index);
    }
    return name;
}

bool KRCurvOnMeshAlgo::extractCurveFromPolFile(KRArray<KRVec3f>& points, const KRStringC& path) {
    return readPolFile(points, path) == KRPolRead::kRead;
}

void KRCurvOnMeshAlgo::extractCurvesFromPolFiles(KRArrayByBlocs<KRVec3f>& curves, const KRStringC& prefix, int count) {
    const bool automatic = count == -1;
    const int last = automatic ? kMaxSeriesFiles : count;
    KRArray<KRArray<KRVec3f>> polylines;
    long long total = 0;
    KRDateTime previousDate;
    for (int i = 1; i <= last; ++i) {
        const KRStringC name = polFileName(prefix, i);
        KRArray<KRVec3f> points;
        const KRPolRead read = readPolFile(points, name);
        if (automatic && read == KRPolRead::kNotOpened) {
            break;
        }
        if (automatic) {
            const KRDateTime date = fileDate(name);
            if (date < previousDate) {
                break;
            }
            previousDate = date;
        }
        if (points.size() >= 2) {
            // The blocs' offsets are ints.
            if (curves.items.size() + total + points.size() > INT_MAX) {
                KRLogServer::userLog("Polyline series: too many points, reading stopped at %s", name.c_str());
                break;
            }
            total += points.size();
            polylines.push_new().swap(points);
        }
    }
    if (curves.offsets.empty()) {
        curves.offsets.push_back(0);
    }
    curves.offsets.reserve(curves.offsets.size() + polylines.size());
    curves.items.reserve(curves.items.size() + total);
    for (const KRArray<KRVec3f>& points : polylines) {
        curves.items.push_back(points);
        curves.offsets.push_back(static_cast<int>(curves.items.size()));
    }
}

void KRCurvOnMeshAlgo::deleteAllPolFiles(const KRStringC& prefix) {
    for (int i = 1; i <= kMaxSeriesFiles; ++i) {
        const KRStringC name = polFileName(prefix, i);
        if (!isSeriesFile(name)) {
            return;
        }
        KRDiskServer::deleteFile(name);
    }
}
