/*
 * Tests reading, naming and deleting numbered .pol files, which hold one polyline each as text: a
 * closed flag, a point count, then one point per line. The fixture writes the given bytes into a
 * temporary folder and hands the path to the static functions of KRCurvOnMeshAlgo. Single files
 * come first, with their rules for odd lines and bad numbers, then whole series, where numbering
 * starts at 1 and a gap can end the run.
 */
#include "algo/curves/KRCurvOnMeshAlgo.h"

#include "LoftanTestEnv.h"
#include "framework/core/KRDiskServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <string>

namespace {

class PolFilesTest : public LoftanTempEnvTest {
protected:
    // Writes the bytes over the same file at each call, so the results of two calls do not mix.
    // The success flag is passed on only when the caller asks for it.
    KRArray<KRVec3f> read(const std::string& bytes, bool* ok = nullptr) {
        const std::string path = writeTempFile("curve.pol", bytes);
        KRArray<KRVec3f> points;
        const bool read = KRCurvOnMeshAlgo::extractCurveFromPolFile(points, KRStringC(path));
        if (ok != nullptr) {
            *ok = read;
        }
        return points;
    }
    KRStringC prefix() const { return KRStringC(tempPath("series_")); }
    // writeTempFile takes a bare name, while prefix() gives the full path; both must use the same
    // stem, or the series would not be found.
    void writeSeries(int index, const std::string& bytes) {
        writeTempFile(std::string(KRCurvOnMeshAlgo::polFileName(KRStringC("series_"), index)), bytes);
    }
};

// These values have exact binary forms, so the parsed points can be compared with ==.
const KRArray<KRVec3f> kThree = {KRVec3f(1, 2, 3), KRVec3f(4.5f, -5, 6), KRVec3f(0, 0, 0.25f)};

TEST_F(PolFilesTest, ReadsThePointLines) {
    EXPECT_EQ(read("0\n3\n1 2 3\n4.5 -5 6\n0 0 0.25\n"), kThree);
    EXPECT_EQ(read("1\n3\n1 2 3\n4.5 -5 6\n0 0 0.25\n"), kThree) << "the closed flag is not applied";
    EXPECT_EQ(read("0\r\n3\r\n1 2 3\r\n4.5 -5 6\r\n0 0 0.25\r\n"), kThree) << "carriage returns are ignored";
    EXPECT_EQ(read("0\n10\n1 2 3\n4.5 -5 6\n0 0 0.25"), kThree) << "the count only reserves";
    EXPECT_EQ(read("0\n-4\n1 2 3\n4.5 -5 6\n0 0 0.25\n"), kThree);
    EXPECT_EQ(read("0\nmany\n1 2 3\n4.5 -5 6\n0 0 0.25\n"), kThree);
}

TEST_F(PolFilesTest, PointLineRules) {
    // Single spaces separate the fields: "1", an empty one read as 0, and the remainder "2 3",
    // whose leading number is 2.
    EXPECT_EQ(read("0\n2\n1  2 3\n"), (KRArray<KRVec3f>{KRVec3f(1, 0, 2)})) << "two spaces: y empty, z from the rest";
    // The first line starts with a space and the second has just two fields, so only the third
    // gives a point.
    EXPECT_EQ(read("0\n2\n 1 2 3\n1 2\n7 8 9\n"), (KRArray<KRVec3f>{KRVec3f(7, 8, 9)})) << "malformed lines skipped";
    EXPECT_EQ(read("0\n2\nx 2 3\n"), (KRArray<KRVec3f>{KRVec3f(0, 2, 3)})) << "text that is no number reads 0";
    EXPECT_EQ(read("0\n4\n1 2 3\n4 5 6\n\n7 8 9\n"), (KRArray<KRVec3f>{KRVec3f(1, 2, 3), KRVec3f(4, 5, 6)}))
        << "an empty line ends the file";
    EXPECT_TRUE(read("").empty());
}

TEST_F(PolFilesTest, OutsideNumbersAreBoundedOrRefused) {
    bool ok = false;
    EXPECT_EQ(read("0\n2000000000\n1 2 3\n4.5 -5 6\n0 0 0.25\n", &ok), kThree)
        << "a huge count reserves within the limit";
    EXPECT_TRUE(ok);
    // 1e50 is a valid number in text but beyond the range of float, so it is refused like nan and
    // inf.
    for (const char* bad : {"0\n2\n1 2 3\nnan 1 1\n", "0\n2\n1 inf 3\n", "0\n2\n1 2 1e50\n"}) {
        KRArray<KRVec3f> points = {KRVec3f(9, 9, 9)};
        const std::string path = writeTempFile("bad.pol", bad);
        EXPECT_FALSE(KRCurvOnMeshAlgo::extractCurveFromPolFile(points, KRStringC(path))) << bad;
        // In the first case a good line comes before the bad one. Its point must not be added
        // either, and what the caller's array held before must remain.
        EXPECT_EQ(points, (KRArray<KRVec3f>{KRVec3f(9, 9, 9)})) << "nothing appended";
    }
    KRArray<KRVec3f> points;
    EXPECT_FALSE(KRCurvOnMeshAlgo::extractCurveFromPolFile(points, KRStringC("")));
    EXPECT_FALSE(KRCurvOnMeshAlgo::extractCurveFromPolFile(points, KRStringC(tempPath("missing.pol"))));
}

TEST_F(PolFilesTest, SeriesNames) {
    EXPECT_EQ(KRCurvOnMeshAlgo::polFileName(KRStringC("a/b"), 1), KRStringC("a/b001.pol"));
    EXPECT_EQ(KRCurvOnMeshAlgo::polFileName(KRStringC("a/b"), 10), KRStringC("a/b010.pol"));
    EXPECT_EQ(KRCurvOnMeshAlgo::polFileName(KRStringC("a/b"), 100), KRStringC("a/b100.pol"));
    // Three digits are a minimum width, not a limit, and a percent sign in the prefix is copied as
    // plain text.
    EXPECT_EQ(KRCurvOnMeshAlgo::polFileName(KRStringC("%s"), 1000), KRStringC("%s1000.pol"));
}

TEST_F(PolFilesTest, ReadsASeries) {
    writeSeries(1, "0\n2\n0 0 0\n1 0 0\n");
    writeSeries(2, "0\n1\n5 5 5\n");
    writeSeries(3, "0\n3\n0 1 0\n1 1 0\n2 1 0\n");
    writeSeries(4, "0\n2\n0 2 0\n1 2 0\n");
    writeSeries(6, "0\n2\n0 6 0\n1 6 0\n");
    KRArrayByBlocs<KRVec3f> automatic;
    // A count of -1 reads until the first missing number. Files 1, 3 and 4 give a curve, and the
    // gap at 5 keeps file 6 from being reached.
    KRCurvOnMeshAlgo::extractCurvesFromPolFiles(automatic, prefix(), -1);
    ASSERT_EQ(automatic.getNumBlocs(), 3) << "file 2 has one point; file 5 is missing";
    EXPECT_EQ(automatic.getBlocSize(1), 3);
    EXPECT_EQ(automatic.getBloc(2)[0], KRVec3f(0, 2, 0));

    KRArrayByBlocs<KRVec3f> fixed;
    KRCurvOnMeshAlgo::extractCurvesFromPolFiles(fixed, prefix(), 6);
    // With the count fixed at 6, the gap at 5 no longer ends the run, so files 1, 3, 4 and 6 are
    // taken; file 2 is still too short.
    EXPECT_EQ(fixed.getNumBlocs(), 4) << "a missing file in a fixed count is skipped";

    KRArrayByBlocs<KRVec3f> none;
    KRCurvOnMeshAlgo::extractCurvesFromPolFiles(none, prefix(), 0);
    EXPECT_EQ(none.getNumBlocs(), 0);
}

TEST_F(PolFilesTest, DeletesOnlyTheNumberedFilesOfTheSeries) {
    writeSeries(1, "0\n0\n");
    writeSeries(2, "0\n0\n");
    writeSeries(4, "0\n0\n");
    // This name begins like file 1 of the series but has a further ending, so it shows that whole
    // names are compared.
    writeTempFile("series_001.pol.bak", "keep");
    writeTempFile("other_001.pol", "keep");
    KRCurvOnMeshAlgo::deleteAllPolFiles(prefix());
    EXPECT_FALSE(KRDiskServer::fileExists(KRStringC(tempPath("series_001.pol"))));
    EXPECT_FALSE(KRDiskServer::fileExists(KRStringC(tempPath("series_002.pol"))));
    EXPECT_TRUE(KRDiskServer::fileExists(KRStringC(tempPath("series_004.pol")))) << "the series stops at 003";
    EXPECT_TRUE(KRDiskServer::fileExists(KRStringC(tempPath("series_001.pol.bak"))));
    EXPECT_TRUE(KRDiskServer::fileExists(KRStringC(tempPath("other_001.pol"))));

    // A pattern in the prefix is a name like any other; a folder is never
    // deleted.
    writeTempFile("star001.pol", "0\n0\n");
    // Taken as a wildcard, "*001.pol" would match star001.pol; taken literally, it names a file
    // that does not exist.
    KRCurvOnMeshAlgo::deleteAllPolFiles(KRStringC(tempPath("*")));
    EXPECT_TRUE(KRDiskServer::fileExists(KRStringC(tempPath("star001.pol"))));
    // The folder bears exactly the name that the first file of the series "dir" would have.
    ASSERT_EQ(::mkdir(tempPath("dir001.pol").c_str(), 0700), 0);
    KRCurvOnMeshAlgo::deleteAllPolFiles(KRStringC(tempPath("dir")));
    EXPECT_TRUE(KRDiskServer::folderExists(KRStringC(tempPath("dir001.pol"))));
}

}  // namespace
