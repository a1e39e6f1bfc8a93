/*
 * Writes parameter pools to temporary binary files and reads them back, to pin down what a reading
 * pool ends up holding when a record is whole, cut short, of another class or malformed. The
 * fixture's writePool puts one record bloc per parameter and a closing empty bloc into a file;
 * readPool walks the blocs and collects one result for each. A table of parameter types supplies
 * two values and a text view per class, so the tests compare strings instead of handling each
 * class apart. A file is closed before it is opened again for reading, and a reading pool starts
 * with values that differ from the written ones wherever the class allows it.
 */
#include "KRStringTestSupport.h"
#include "LoftanTestEnv.h"
#include "framework/app/KRApplication.h"
#include "framework/params/KRBinaryFileParamHelper.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRColor4Param.h"
#include "framework/params/KRColorParam.h"
#include "framework/params/KRDateParam.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRParamPool.h"
#include "framework/params/KRParamRemovedFromPoolEvent.h"
#include "framework/params/KRPointerParam.h"
#include "framework/params/KRStringCParam.h"
#include "framework/params/KRStringParam.h"
#include "framework/params/KRVec3fParam.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Result = KRBinaryFileParamHelper::RecordResult;

// Gives each outcome a word, for failure messages and for names(). The switch has no default, so a
// compiler that warns about unhandled enumerators can point here when one is added.
const char* resultName(Result result) {
    switch (result) {
        case Result::kLoaded:
            return "loaded";
        case Result::kConverted:
            return "converted";
        case Result::kNotConverted:
            return "not converted";
        case Result::kCreated:
            return "created";
        case Result::kUnknownClass:
            return "unknown class";
        case Result::kDamaged:
            return "damaged";
    }
    // Reached only by a value outside the enumerators; it keeps a return on every path.
    return "?";
}

// Turns the outcomes into words so that a whole sequence is compared in one EXPECT_EQ and a
// mismatch prints text instead of raw enum bytes.
std::vector<std::string> names(const std::vector<Result>& results) {
    std::vector<std::string> out;
    for (Result r : results) {
        out.push_back(resultName(r));
    }
    return out;
}

// One parameter type: how to make one holding one of two distinct,
// non-default values (0: the value written to files, 1: the value a reading
// pool holds beforehand) and how to show its value.
struct ParamType {
    // Has two further uses: it is the parameter's id in the pools and the name expected from
    // getClassType() after a record has created the parameter.
    const char* className;
    // Returns a new object on each call; the callers here hand it straight to a pool.
    std::function<KRParam*(const KRStringC& id, int variant)> make;
    // Two values count as equal in these tests when their texts are equal, so the text must
    // contain each part of the value that has to survive the file.
    std::function<std::string(const KRParam*)> show;
};

// Checked downcast: a null pointer or a parameter of another class throws, which GoogleTest
// reports as a failure of the running test, instead of a null reference being used. The reference
// is valid only as long as the parameter is.
template <typename T>
const T& as(const KRParam* param) {
    const T* typed = dynamic_cast<const T*>(param);
    if (typed == nullptr) {
        throw std::logic_error("unexpected parameter class");
    }
    return *typed;
}

// Joins the components with commas, so KRVec3f(-1, 0.5f, 9) becomes "-1,0.5,9". A component lost
// or swapped changes the text.
std::string showVec(const KRVec3f& v) {
    std::ostringstream out;
    out << v.x << "," << v.y << "," << v.z;
    return out.str();
}

// The table is built on the first call and shared afterwards. Its order matters: pools are filled
// in this order and the tests match result i to entry i, which needs the pool to hand its
// parameters out in the order they were added. A class added here joins the round trip and the
// truncation test with no further code.
const std::vector<ParamType>& paramTypes() {
    static const std::vector<ParamType> types = {
        {"KRBoolParam", [](const KRStringC& id, int variant) { return new KRBoolParam(id, variant == 1); },
         [](const KRParam* p) { return std::to_string(as<KRBoolParam>(p).getValue()); }},
        {"KRIntParam", [](const KRStringC& id, int variant) { return new KRIntParam(id, variant == 0 ? 7 : -3); },
         [](const KRParam* p) { return std::to_string(as<KRIntParam>(p).getValue()); }},
        {"KRFloatParam",
         [](const KRStringC& id, int variant) { return new KRFloatParam(id, variant == 0 ? 0.25f : -4.5f); },
         [](const KRParam* p) { return std::to_string(as<KRFloatParam>(p).getValue()); }},
        {"KRVec3fParam",
         [](const KRStringC& id, int variant) {
             // The two variants differ in each component, so a vector read only in part matches
             // neither of them.
             return new KRVec3fParam(id, variant == 0 ? KRVec3f(1, 2, 3) : KRVec3f(-1, 0.5f, 9));
         },
         [](const KRParam* p) { return showVec(as<KRVec3fParam>(p).getValue()); }},
        {"KRStringCParam",
         [](const KRStringC& id, int variant) { return new KRStringCParam(id, variant == 0 ? "alpha" : "beta"); },
         [](const KRParam* p) { return std::string(as<KRStringCParam>(p).getValue()); }},
        {"KRStringParam",
         [](const KRStringC& id, int variant) {
             // The narrow literal holds UTF-8: two characters of two bytes each around a plain n,
             // so text that does not survive beyond ASCII fails the comparison. The n is no
             // hexadecimal digit and therefore ends the escape before it.
             return new KRStringParam(id, KRStringW(variant == 0 ? "\xC3\xBCn\xC3\xAF" : "wide"));
         },
         [](const KRParam* p) { return std::string(as<KRStringParam>(p).getValue().toUtf8()); }},
        {"KREnumParam",
         [](const KRStringC& id, int variant) {
             // The items are set before the selection, which refers to them by index: variant 0
             // selects index 2 ("c"), variant 1 index 1 ("b"). Neither is index 0, so a selection
             // left at the first item would be noticed.
             auto* e = new KREnumParam(id);
             KRArray<KRStringC> items;
             for (const char* item : {"a", "b", "c"}) {
                 items.push_back(KRStringC(item));
             }
             e->setAllItems(items, true);
             e->setSelectedItem(variant == 0 ? 2 : 1, nullptr);
             return e;
         },
         [](const KRParam* p) { return std::to_string(as<KREnumParam>(p).getSelectedItemIndex()); }},
        {"KRColorParam",
         [](const KRStringC& id, int variant) {
             return new KRColorParam(id, variant == 0 ? KRColor3ub(10, 20, 30) : KRColor3ub(200, 100, 50));
         },
         [](const KRParam* p) {
             const KRColor3ub c = as<KRColorParam>(p).getValue();
             return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
         }},
        {"KRColor4Param",
         [](const KRStringC& id, int variant) {
             // Neither alpha is 255, so a record that dropped the alpha and came back opaque would
             // fail the comparison.
             return new KRColor4Param(id, variant == 0 ? KRColor4ub(1, 2, 3, 4) : KRColor4ub(9, 8, 7, 6));
         },
         [](const KRParam* p) {
             const KRColor4ub c = as<KRColor4Param>(p).getValue();
             return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
                    std::to_string(c.a);
         }},
        {"KRDateParam",
         [](const KRStringC& id, int variant) {
             // The variants differ in year, month and day, so each of the three fields has to come
             // from the file.
             return new KRDateParam(id, variant == 0 ? KRDate(2021, 3, 4) : KRDate(1999, 12, 31));
         },
         [](const KRParam* p) {
             const KRDate& d = as<KRDateParam>(p).getValue();
             return std::to_string(d.getYear()) + "-" + std::to_string(d.getMonth()) + "-" + std::to_string(d.getDay());
         }},
        // The pointer's payload is empty: only its record travels.
        {"KRPointerParam", [](const KRStringC& id, int) { return new KRPointerParam(id, nullptr); },
         [](const KRParam* p) { return as<KRPointerParam>(p).getValue() == nullptr ? "null" : "set"; }},
    };
    return types;
}

// A pool holding one parameter of every type, each with the class name as id.
void fillWithEveryType(KRParamPool& pool, int variant) {
    // Class names are unique in the table, so the ids are unique in the pool and
    // findParam(className) leads back to the entry that made the parameter.
    for (const ParamType& type : paramTypes()) {
        pool.addParam(type.make(type.className, variant));
    }
}

// Adds the write and read halves of a round trip to the temporary file support of the base
// fixture. Tests that need a malformed file write it by hand and share only the reading half.
class KRBinaryFileParamHelperTest : public LoftanTempEnvTest {
protected:
    // Writes one record bloc (id 0) per parameter of the pool, then the
    // closing empty bloc; returns where each record bloc starts.
    std::vector<long long> writePool(const std::string& path, const KRParamPool& pool) {
        std::vector<long long> starts;
        KRBinaryFile file(KRStringW(path.c_str()), "wb");
        KRBinaryFileParamHelper helper(file);
        // The walk keeps its state in index, which getNextParam moves on; a null parameter ends
        // the loop.
        int index = pool.startGetParams();
        while (const KRParam* param = pool.getNextParam(index)) {
            // Taken before the write, so it is the offset of the bloc's header, not of its
            // content. The truncation test computes its cuts from these offsets.
            starts.push_back(file.getPosition());
            // EXPECT rather than ASSERT, because GoogleTest's fatal assertions can only be used in
            // functions that return void.
            EXPECT_TRUE(helper.writeParamRecordBloc(param, 0));
        }
        // The id -1 is what readPool meets again as 0xFFFFFFFF and takes for the end; the records
        // use id 0 and cannot be mistaken for it.
        EXPECT_TRUE(file.writeEmptyBloc(-1));
        // Closed here rather than left to the destructor, so that a failure while finishing the
        // file is seen before the path is opened for reading.
        EXPECT_TRUE(file.close());
        return starts;
    }

    // Reads record blocs up to the closing bloc or the first header that
    // cannot be read.
    static std::vector<Result> readPool(const std::string& path, KRParamPool& pool) {
        std::vector<Result> results;
        KRBinaryFile file(KRStringW(path.c_str()), "rb");
        KRBinaryFileParamHelper helper(file);
        KRBinFileBlocHeader header;
        KRBinaryFile::ReadBlocData data;
        // A damaged record does not end the loop; only the closing id or an unreadable header
        // does. The loop therefore relies on readParamRecordBloc leaving the file at the end of
        // the bloc whatever its result, since the next header is read from there. The header and
        // data filled here belong together and are passed on as a pair.
        while (file.readBlocHeader(header, data) && header.id != 0xFFFFFFFFu) {
            results.push_back(helper.readParamRecordBloc(pool, header, data));
        }
        return results;
    }

    // A parameter that is not in the pool shows as "missing", so its loss appears as a text
    // mismatch instead of a null pointer being used.
    static std::string show(const KRParamPool& pool, const ParamType& type) {
        const KRParam* param = pool.findParam(type.className);
        return param == nullptr ? "missing" : type.show(param);
    }
};

// One file is read twice: into a pool that holds each id with the other value, where the records
// are loaded into the parameters present, and into an empty pool, where they create their
// parameters.
TEST_F(KRBinaryFileParamHelperTest, EveryTypeRoundTripsIntoAnExistingAndAnEmptyPool) {
    KRParamPool written;
    fillWithEveryType(written, 0);
    const std::string path = tempPath("pool.bin");
    writePool(path, written);

    // Variant 1 beforehand means that a match with variant 0 afterwards comes from the file. The
    // pointer parameter is the exception: it shows "null" in both variants, so for it the result
    // code carries the check.
    KRParamPool existing;
    fillWithEveryType(existing, 1);
    const std::vector<Result> loaded = readPool(path, existing);
    KRParamPool empty;
    const std::vector<Result> created = readPool(path, empty);

    // Fatal, because the loop below indexes both vectors by the position in the type table.
    ASSERT_EQ(loaded.size(), paramTypes().size());
    ASSERT_EQ(created.size(), paramTypes().size());
    for (size_t i = 0; i < paramTypes().size(); ++i) {
        const ParamType& type = paramTypes()[i];
        SCOPED_TRACE(type.className);
        EXPECT_EQ(loaded[i], Result::kLoaded) << resultName(loaded[i]);
        EXPECT_EQ(show(existing, type), show(written, type));
        EXPECT_EQ(created[i], Result::kCreated) << resultName(created[i]);
        const KRParam* made = empty.findParam(type.className);
        // Fatal, because the next line calls through the pointer.
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made->getClassType()->getName(), type.className);
        EXPECT_EQ(show(empty, type), show(written, type));
    }
    // Loading into parameters already present must not add a second one beside them.
    EXPECT_EQ(existing.getNumParams(), written.getNumParams());
}

// Where, inside one record bloc, the file is cut.
struct Cut {
    const char* where;
    // From the bloc's start; negative counts back from the bloc's end.
    long long offset;
};

// Cuts the file at four places in the record of each of the 11 types, 44 files in all. Records
// before the cut must load, while the cut one and those after it must leave their receivers alone.
TEST_F(KRBinaryFileParamHelperTest, ATruncatedFileKeepsEveryValueItCannotReadWhole) {
    KRParamPool written;
    fillWithEveryType(written, 0);
    const std::string path = tempPath("full.bin");
    std::vector<long long> starts = writePool(path, written);
    const std::string bytes = readFileBytes(path);
    // Gives the last parameter a following start as well, so starts[k + 1] exists for each k. An
    // empty bloc is just its header, which takes 8 bytes.
    starts.push_back(static_cast<long long>(bytes.size()) - 8);  // the closing bloc

    // The offsets follow the layout: 8 bytes of header, 4 bytes for the class name's length (8 to
    // 11), then the name from 12 on. A cut at 10 splits the length and one at 14 leaves two
    // letters of the name. The last cut loses the end of the payload or, for the pointer with its
    // empty payload, the end of the id.
    const Cut cuts[] = {
        {"inside the header", 3},
        {"inside the class name's length", 10},
        {"inside the class name", 14},
        {"before the last byte", -1},
    };
    for (size_t k = 0; k < paramTypes().size(); ++k) {
        for (const Cut& cut : cuts) {
            // A negative offset counts back from the start of the next bloc: with k = 2 and -1 the
            // cut is at starts[3] - 1, so just the last byte of record 2 is missing.
            const long long at = cut.offset >= 0 ? starts[k] + cut.offset : starts[k + 1] + cut.offset;
            SCOPED_TRACE(std::string(paramTypes()[k].className) + ", " + cut.where);
            const std::string cutPath = writeTempFile("cut.bin", bytes.substr(0, static_cast<size_t>(at)));

            KRParamPool pool;
            fillWithEveryType(pool, 1);
            const std::vector<Result> results = readPool(cutPath, pool);

            // The records before the cut load; the cut one is reported and
            // reading ends there.
            const bool headerWhole = cut.offset < 0 || cut.offset >= 8;
            // A cut at 3 leaves no readable header, so the loop in readPool stops with k results.
            // With a whole header there is one more: for k = 2, two loaded records and then the
            // damaged one.
            ASSERT_EQ(results.size(), k + (headerWhole ? 1 : 0));
            if (headerWhole) {
                EXPECT_EQ(results.back(), Result::kDamaged) << resultName(results.back());
            }
            // An untouched pool filled the same way supplies the expected text of the values that
            // must be kept.
            KRParamPool before;
            fillWithEveryType(before, 1);
            for (size_t i = 0; i < paramTypes().size(); ++i) {
                const ParamType& type = paramTypes()[i];
                // With k = 2 the entries 0 and 1 show the written values, while entry 2, whose
                // record was cut, and those after it show the earlier ones. A receiver holding
                // half a value matches neither.
                EXPECT_EQ(show(pool, type), show(i < k ? written : before, type)) << type.className;
            }
            // A damaged record must not leave an additional parameter in the pool either.
            EXPECT_EQ(pool.getNumParams(), static_cast<int>(paramTypes().size()));
        }
    }
}

// A record written by one parameter and read into a pool whose parameter
// with that id is another one.
struct RecordIntoReceiver {
    const char* name;
    // Both sides are factories, so the objects come into being when their case runs and go
    // directly into that case's pools.
    std::function<KRParam*()> record;
    std::function<KRParam*()> receiver;
    Result expected;
    std::function<std::string(const KRParam*)> show;
    // What show gives for the receiver after reading. For a refused conversion this is the value
    // the receiver was constructed with.
    std::string value;
};

std::string showInt(const KRParam* p) { return std::to_string(as<KRIntParam>(p).getValue()); }

// std::to_string writes six decimals, so 0.25f shows as "0.250000". The expected texts are made
// with the same function and need no hand-written digits.
std::string showFloat(const KRParam* p) { return std::to_string(as<KRFloatParam>(p).getValue()); }

// The record and the receiver share the id "x", so the class decides what happens: another class
// goes through a conversion, which may be refused, and the same class loads directly, subject to
// the receiver's own limits. A conversion may lose detail, as 3.75 arriving as 3 shows.
TEST_F(KRBinaryFileParamHelperTest, ARecordReachesAParameterOfAnotherClassOnlyThroughItsConversion) {
    const RecordIntoReceiver cases[] = {
        {"float into int", [] { return new KRFloatParam("x", 3.75f); }, [] { return new KRIntParam("x", 1); },
         Result::kConverted, showInt, "3"},
        {"text into int", [] { return new KRStringCParam("x", "42"); }, [] { return new KRIntParam("x", 1); },
         Result::kConverted, showInt, "42"},
        {"int into bool", [] { return new KRIntParam("x", 5); }, [] { return new KRBoolParam("x", false); },
         Result::kConverted, [](const KRParam* p) { return std::to_string(as<KRBoolParam>(p).getValue()); }, "1"},
        {"vector into text", [] { return new KRVec3fParam("x", KRVec3f(1, 2, 3)); },
         [] { return new KRStringCParam("x", "kept"); }, Result::kNotConverted,
         [](const KRParam* p) { return std::string(as<KRStringCParam>(p).getValue()); }, "kept"},
        // A vector reads as a float through its x component.
        {"vector into float", [] { return new KRVec3fParam("x", KRVec3f(0.25f, 2, 3)); },
         [] { return new KRFloatParam("x", 0.5f); }, Result::kConverted, showFloat, std::to_string(0.25f)},
        {"colour into float", [] { return new KRColor4Param("x", KRColor4ub(1, 2, 3, 4)); },
         [] { return new KRFloatParam("x", 0.5f); }, Result::kNotConverted, showFloat, std::to_string(0.5f)},
        {"float clamped by the receiver's range", [] { return new KRFloatParam("x", 5.0f); },
         [] {
             // The receiver accepts 0 to 1, so the stored 5.0 arrives as 1.0. The outcome is still
             // kLoaded: clamping is not reported as a failure.
             auto* f = new KRFloatParam("x", 0.5f);
             f->setMinMaxValue(0.0f, 1.0f);
             return f;
         },
         Result::kLoaded, showFloat, std::to_string(1.0f)},
        {"enumeration index beyond the items", [] { return new KREnumParam("x", 5); },
         [] {
             // The receiver has the indexes 0 to 2 and the record holds 5. The index is taken over
             // as it stands, neither clamped nor refused, so a selected index can lie beyond the
             // items after loading.
             auto* e = new KREnumParam("x");
             KRArray<KRStringC> items;
             for (const char* item : {"a", "b", "c"}) {
                 items.push_back(KRStringC(item));
             }
             e->setAllItems(items, true);
             return e;
         },
         Result::kLoaded, [](const KRParam* p) { return std::to_string(as<KREnumParam>(p).getSelectedItemIndex()); },
         "5"},
    };
    for (const RecordIntoReceiver& c : cases) {
        SCOPED_TRACE(c.name);
        KRParamPool written;
        written.addParam(c.record());
        // A second record behind the one under test: it is read properly only if the first was
        // consumed to its exact end, converted or not. It holds 11 in the file and 0 in the
        // reading pool, so 11 can come only from the file.
        written.addParam(new KRIntParam("after", 11));
        const std::string path = tempPath("mixed.bin");
        writePool(path, written);

        KRParamPool pool;
        pool.addParam(c.receiver());
        pool.addParam(new KRIntParam("after", 0));
        const std::vector<Result> results = readPool(path, pool);
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0], c.expected) << resultName(results[0]);
        EXPECT_EQ(c.show(pool.findParam("x")), c.value);
        // The record after the odd one is read in its place.
        EXPECT_EQ(results[1], Result::kLoaded);
        EXPECT_EQ(pool.getParamValueAsInt("after", 0), 11);
        // The record is matched by id alone; a differing class must not add a second "x".
        EXPECT_EQ(pool.getNumParams(), 2);
    }
}

// Writes a record bloc by hand: any class name, the id "odd", an int32 7,
// then extra bytes; the bloc's size is patched.
void writeHandMadeRecord(KRBinaryFile& file, const KRStringC& className, int extraBytes) {
    // The fields follow the order of a record: class name, id, value. The header goes first with a
    // size that is not yet known, and endWriteBloc(true) fills it in once the content is written.
    file.writeBlocHeader(KRBinFileBlocHeader(0));
    file.writeStringC(className);
    file.writeStringC("odd");
    file.writeInt(7);
    // These bytes are counted in the bloc's size, so the bloc becomes longer than the record that
    // its class name announces.
    for (int i = 0; i < extraBytes; ++i) {
        file.writeUInt8(0);
    }
    file.endWriteBloc(true);
}

// Tries a name that belongs to no class, the name of a class that exists but is no parameter, and
// an empty name. Each runs with and without a parameter of that id in the pool, since a receiver
// that could hold the value must not change the outcome.
TEST_F(KRBinaryFileParamHelperTest, ARecordOfAClassThatIsNoParameterIsSkipped) {
    const char* classNames[] = {"KRNoSuchParam", "KRParamRemovedFromPoolEvent", ""};
    for (const char* className : classNames) {
        for (bool known : {false, true}) {
            SCOPED_TRACE(std::string(className) + (known ? ", id known" : ", id unknown"));
            const std::string path = tempPath("odd.bin");
            {
                KRBinaryFile file(KRStringW(path.c_str()), "wb");
                writeHandMadeRecord(file, className, 0);
                // No pool owns this parameter; the unique_ptr and the temporary helper both last
                // until the end of the statement, which covers the write.
                KRBinaryFileParamHelper(file).writeParamRecordBloc(
                    std::unique_ptr<KRIntParam>(new KRIntParam("after", 11)).get(), 0);
                file.writeEmptyBloc(-1);
            }
            KRParamPool pool;
            if (known) {
                pool.addParam(new KRIntParam("odd", 1));
            }
            const std::vector<Result> results = readPool(path, pool);
            // The record after the skipped one is still found, and it is created because this pool
            // has no "after".
            EXPECT_EQ(names(results), (std::vector<std::string>{"unknown class", "created"}));
            EXPECT_EQ(pool.findParam("odd") != nullptr, known);
            // Had the record been used, the value would be 7. Instead the present parameter keeps
            // 1, and without one the lookup gives its fallback -1.
            EXPECT_EQ(pool.getParamValueAsInt("odd", -1), known ? 1 : -1);
            EXPECT_EQ(pool.getParamValueAsInt("after", 0), 11);
        }
    }
}

// Constructing an application makes it the current one: a file must never be
// able to do that by naming the class where a parameter is expected.
TEST_F(KRBinaryFileParamHelperTest, ARecordNamingTheApplicationClassConstructsNothing) {
    // Remembered instead of assumed, so the check works whether or not an application exists when
    // the test starts.
    KRApplication* const current = KRApplication::s_app;
    const std::string path = tempPath("app.bin");
    {
        KRBinaryFile file(KRStringW(path.c_str()), "wb");
        // The rest of the record is well formed, so the class name alone is the reason for its
        // rejection.
        writeHandMadeRecord(file, "KRApplication", 0);
        file.writeEmptyBloc(-1);
    }
    KRParamPool pool;
    EXPECT_EQ(names(readPool(path, pool)), (std::vector<std::string>{"unknown class"}));
    EXPECT_EQ(KRApplication::s_app, current);
    EXPECT_EQ(pool.findParam("odd"), nullptr);
}

// Each malformed bloc is followed by a good record. The bloc's size, not the amount of content
// understood, must decide where reading goes on.
TEST_F(KRBinaryFileParamHelperTest, ARecordThatDoesNotFillItsBlocIsDamagedAndTheNextOneIsRead) {
    struct Case {
        const char* name;
        std::function<void(KRBinaryFile&)> write;
    };
    // With three bytes too many, the value 7 for "odd" could be read, yet the record counts as
    // damaged. The empty bloc has id 0, not the closing id, so it reaches the helper as a record
    // without content.
    const Case cases[] = {
        {"bytes after the payload", [](KRBinaryFile& f) { writeHandMadeRecord(f, "KRIntParam", 3); }},
        {"a bloc too short for a record", [](KRBinaryFile& f) { f.writeEmptyBloc(0); }},
        {"a negative id length",
         [](KRBinaryFile& f) {
             // Built by hand because writeStringC cannot produce a negative length: -5 stands
             // where the length of the id belongs. The bloc's own size is still patched correctly,
             // so the next bloc can be found.
             f.writeBlocHeader(KRBinFileBlocHeader(0));
             f.writeStringC("KRIntParam");
             f.writeInt(-5);
             f.writeInt(7);
             f.endWriteBloc(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tempPath("short.bin");
        {
            KRBinaryFile file(KRStringW(path.c_str()), "wb");
            c.write(file);
            const std::unique_ptr<KRIntParam> after(new KRIntParam("after", 11));
            KRBinaryFileParamHelper(file).writeParamRecordBloc(after.get(), 0);
            file.writeEmptyBloc(-1);
        }
        KRParamPool pool;
        pool.addParam(new KRIntParam("odd", 1));
        pool.addParam(new KRIntParam("after", 0));
        const std::vector<Result> results = readPool(path, pool);
        EXPECT_EQ(names(results), (std::vector<std::string>{"damaged", "loaded"}));
        // Still 1, not the 7 from the file: a value out of a damaged record is not applied, even
        // where its bytes are complete.
        EXPECT_EQ(pool.getParamValueAsInt("odd", 0), 1);
        EXPECT_EQ(pool.getParamValueAsInt("after", 0), 11);
    }
}

TEST_F(KRBinaryFileParamHelperTest, TheReceiverIsTheParameterThatTookTheValue) {
    const std::string path = tempPath("one.bin");
    {
        KRParamPool written;
        written.addParam(new KRIntParam("n", 4));
        writePool(path, written);
    }
    KRParamPool pool;
    // Reads the single record directly instead of through readPool, which does not ask for the
    // receiver.
    KRBinaryFile file(KRStringW(path.c_str()), "rb");
    KRBinaryFileParamHelper helper(file);
    KRBinFileBlocHeader header;
    KRBinaryFile::ReadBlocData data;
    ASSERT_TRUE(file.readBlocHeader(header, data));
    KRParam* receiver = nullptr;
    EXPECT_EQ(helper.readParamRecordBloc(pool, header, data, &receiver), Result::kCreated);
    EXPECT_EQ(receiver, pool.findParam("n"));
    // The pool holds the one reference. The receiver is handed out as a plain pointer without a
    // count of its own, so it is valid only while the pool keeps the parameter.
    EXPECT_EQ(receiver->getRefCount(), 1);

    // Nothing open: nothing read, no receiver.
    KRBinaryFile closed;
    // The receiver still points to "n" from the call above; a failed read must reset it to null so
    // that a caller cannot take the earlier parameter for the new one.
    EXPECT_EQ(KRBinaryFileParamHelper(closed).readParamRecordBloc(pool, header, data, &receiver), Result::kDamaged);
    EXPECT_EQ(receiver, nullptr);
    EXPECT_FALSE(KRBinaryFileParamHelper(closed).writeParamRecordBloc(pool.findParam("n"), 0));
    EXPECT_FALSE(KRBinaryFileParamHelper(closed).writeParamRecord(nullptr));
}

// Works on a bare payload, without bloc, class name or id. The caller has to say which class wrote
// the bytes, and the value is converted if the target is of another one.
TEST_F(KRBinaryFileParamHelperTest, ReadingAPayloadOfAnotherClassConvertsOrReadsNothing) {
    const std::string path = tempPath("payload.bin");
    {
        KRBinaryFile file(KRStringW(path.c_str()), "wb");
        const KRFloatParam stored("f", 2.5f);
        KRBinaryFileParamHelper(file).writeParamValue(&stored);
    }
    KRBinaryFile file(KRStringW(path.c_str()), "rb");
    KRBinaryFileParamHelper helper(file);
    KRIntParam target("n", 9);

    // A class that is no parameter: nothing is read.
    EXPECT_FALSE(helper.readParamValue(&target, *KRParamRemovedFromPoolEvent::getClassTypeStatic()));
    // Position 0 shows that the class is judged before a byte is consumed, so the same payload can
    // still be read below.
    EXPECT_EQ(file.getPosition(), 0);
    EXPECT_EQ(target.getValue(), 9);

    // The stored 2.5 passes through a float and arrives in the integer as 2. The position moves to
    // 4, the size of the float in the file and not of anything in the target.
    EXPECT_TRUE(helper.readParamValue(&target, *KRFloatParam::getClassTypeStatic()));
    EXPECT_EQ(target.getValue(), 2);
    EXPECT_EQ(file.getPosition(), 4);

    // At the end of the file the float cannot be read: the target keeps its
    // value rather than taking the construction value of the stored class.
    EXPECT_FALSE(helper.readParamValue(&target, *KRFloatParam::getClassTypeStatic()));
    EXPECT_EQ(target.getValue(), 2);
    // Without a stored class the call fails in the same way at the end of the file; a null target
    // is refused too.
    EXPECT_FALSE(helper.readParamValue(&target));
    EXPECT_FALSE(helper.readParamValue(nullptr));
    EXPECT_EQ(target.getValue(), 2);
}

}  // namespace
