/*
 * Tests how objects are written to and rebuilt from a binary file through KRNativeFormatIO. A
 * small serializable record and a registered class that is not serializable stand in for real
 * classes, and global counters show what gets constructed and destroyed. Writing tests compare the
 * file byte for byte with strings built here; reading tests feed hand-made files, broken ones
 * included, and check that a refused or failed read returns null, leaks nothing and leaves the
 * list of later calls as it was.
 */
#include "framework/app/KRNativeFormatIO.h"

#include "KRStringTestSupport.h"
#include "LoftanTestEnv.h"
#include "framework/app/KRApplication.h"
#include "framework/app/KRSerializable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Goes up in each record constructor and down in the destructor, so an unchanged value across a
// step means that every record built during it was destroyed.
int g_liveRecords = 0;
// Only ever goes up: even a plain object that is built and deleted at once leaves a trace here.
int g_plainConstructions = 0;

// Stores an int and a string; a negative value makes onSerialize fail after
// writing, and a value read as 13 makes onDeserialize ask for the later call
// and then fail.
class KRNativeFormatIOTestRecord : public virtual KRSerializable {
    KR_TYPED_DECLARE();

public:
    KRNativeFormatIOTestRecord() { ++g_liveRecords; }
    KRNativeFormatIOTestRecord(int number, const KRStringC& words) : value(number), text(words) { ++g_liveRecords; }
    // Written by hand so that copies are counted too; an implicit copy constructor would skip the
    // increment and the destructor would then take the count below its start. The virtual base
    // KRTyped is initialised here because the most derived class has to do it.
    KRNativeFormatIOTestRecord(const KRNativeFormatIOTestRecord& other)
        : KRTyped(other), KRSerializable(other), value(other.value), text(other.text) {
        ++g_liveRecords;
    }
    ~KRNativeFormatIOTestRecord() override { --g_liveRecords; }

    bool onSerialize(KRNativeFormatIO& io) const override {
        KRBinaryFile& file = io.getBinaryFile();
        // The sign is tested last, so a negative value fails only after both fields are in the
        // file.
        return file.writeInt(value) && file.writeStringC(text) && value >= 0;
    }
    bool onDeserialize(KRNativeFormatIO& io) override {
        const KRBinaryFile& file = io.getBinaryFile();
        if (!file.readInt(value)) {
            return false;
        }
        if (value == 13) {
            // The request is made before failing on purpose: the reader is about to destroy this
            // record, and a request left in its list would point to a dead object.
            io.askForAfterAllDeserializedCall(this);
            return false;
        }
        return file.readStringC(text);
    }

    int value = 0;
    KRStringC text;
};

// Registered, not serializable.
class KRNativeFormatIOTestPlain : public virtual KRTyped {
    KR_TYPED_DECLARE();

public:
    KRNativeFormatIOTestPlain() { ++g_plainConstructions; }
};

KR_TYPED_DEFINE(KRNativeFormatIOTestRecord, KRSerializable);
KR_TYPED_DEFINE(KRNativeFormatIOTestPlain, KRTyped);

// Gives the four bytes of a number, least significant first, whatever the machine's own order:
// 0x01020304 becomes 04 03 02 01. A negative argument converts to its two's complement pattern.
std::string le32(unsigned int v) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    return bytes;
}

// A string in the file is its byte count followed by its characters, with no terminator: "abc"
// takes 4 + 3 = 7 bytes.
std::string nameBytes(const std::string& name) { return le32(static_cast<unsigned int>(name.size())) + name; }

class KRNativeFormatIOTest : public LoftanTempEnvTest {
protected:
    void SetUp() override {
        LoftanTempEnvTest::SetUp();
        m_liveBefore = g_liveRecords;
    }
    void TearDown() override {
        // Compared with the count taken in SetUp rather than with zero, and run after the test
        // body, when its local records and unique_ptrs are gone.
        EXPECT_EQ(g_liveRecords, m_liveBefore) << "a record leaked";
        LoftanTempEnvTest::TearDown();
    }

    KRStringW pathW(const std::string& name) const { return KRStringW(KRStringC(tempPath(name))); }
    // Opens io on a file under the test folder.
    void openWrite(KRNativeFormatIO& io, const std::string& name) {
        // A failed ASSERT in a helper leaves only the helper; the test body goes on with a closed
        // file.
        ASSERT_TRUE(io.getBinaryFile().open(pathW(name), "wb"));
    }
    void openRead(KRNativeFormatIO& io, const std::string& name) {
        ASSERT_TRUE(io.getBinaryFile().open(pathW(name), "rb"));
    }

private:
    int m_liveBefore = 0;
};

TEST_F(KRNativeFormatIOTest, StartsEmpty) {
    KRNativeFormatIO io;
    EXPECT_FALSE(KRNativeFormatIO::isLoading());
    EXPECT_FALSE(KRNativeFormatIO::isSaving());
    EXPECT_FALSE(io.isWritingUndoHalf());
    EXPECT_FALSE(io.isWritingRedoHalf());
    EXPECT_FALSE(io.getBinaryFile().isOpen());
    EXPECT_EQ(io.getBinaryFile().getStringWMode(), 0);
    for (int value : io.m_headerInts) {
        EXPECT_EQ(value, 0);
    }
    EXPECT_FALSE(io.m_headerFlag);
    EXPECT_EQ(io.getFileVersion(), 0);
    EXPECT_TRUE(io.getAfterAllDeserializedList().empty());

    const KRClassType* type = KRClassType::getFromName("KRSerializable");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->createInstance(), nullptr) << "the interface is abstract";
}

TEST_F(KRNativeFormatIOTest, ObjectRoundTripsAsItsClassNameAndItsOwnBytes) {
    const KRNativeFormatIOTestRecord original(42, "abc");
    {
        // The writer lives in its own scope, so it is gone before the file is read back.
        KRNativeFormatIO io;
        openWrite(io, "record.bin");
        EXPECT_TRUE(io.writeSerializableObject(&original));
    }
    EXPECT_EQ(readFileBytes(tempPath("record.bin")),
              nameBytes("KRNativeFormatIOTestRecord") + le32(42) + nameBytes("abc"));

    KRNativeFormatIO io;
    openRead(io, "record.bin");
    std::unique_ptr<KRSerializable> read(io.readSerializableObject());
    auto* record = dynamic_cast<KRNativeFormatIOTestRecord*>(read.get());
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record, &original);
    EXPECT_EQ(record->value, 42);
    EXPECT_EQ(record->text, KRStringC("abc"));
    // The reader must stop right at the end of the record: 4 + 26 bytes of class name, 4 for the
    // number and 4 + 3 for the text make 41.
    EXPECT_EQ(io.getBinaryFile().getPosition(), static_cast<long long>(readFileBytes(tempPath("record.bin")).size()));
}

TEST_F(KRNativeFormatIOTest, WriteFailuresAreReported) {
    const KRNativeFormatIOTestRecord failing(-1, "x");
    const KRNativeFormatIOTestRecord fine(1, "x");
    KRNativeFormatIO io;
    // No file has been opened on io yet, so each kind of write has to report failure by itself.
    EXPECT_FALSE(io.writeSerializableObject(&fine)) << "no file open";
    EXPECT_FALSE(io.writeTypedObject(&fine));
    EXPECT_FALSE(io.writeInternalMsgBloc(3));
    EXPECT_EQ(io.getBinaryFile().getNumOpenBlocs(), 0) << "the failed bloc is still ended";

    openWrite(io, "fail.bin");
    EXPECT_FALSE(io.writeSerializableObject(nullptr));
    EXPECT_FALSE(io.writeSerializableObject(&failing)) << "onSerialize's failure is passed on";
    // The two failures before it do not block the same io from writing a sound object.
    EXPECT_TRUE(io.writeSerializableObject(&fine));
}

TEST_F(KRNativeFormatIOTest, OnlySerializableClassesAreBuiltFromAName) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The bytes are what a reader would meet at the start of an object. The truncated name
    // announces 40 bytes and only 8 follow; the plain class has a payload after its name, so it is
    // refused for its type and not for missing data.
    const Case cases[] = {
        {"an application", nameBytes("KRApplication")},
        {"a registered plain class", nameBytes("KRNativeFormatIOTestPlain") + le32(1)},
        {"an unknown class", nameBytes("KRNoSuchClassAnywhere")},
        {"the abstract interface", nameBytes("KRSerializable")},
        {"the empty name", nameBytes("")},
        {"a truncated name", le32(40) + "KRNative"},
        {"an empty file", ""},
    };
    // KRApplication is a registered class as well; an unchanged s_app is taken as the sign that
    // none was built from its name.
    KRApplication* const currentApp = KRApplication::s_app;
    for (const Case& c : cases) {
        writeTempFile("refused.bin", c.bytes);
        KRNativeFormatIO io;
        openRead(io, "refused.bin");
        const int plainBefore = g_plainConstructions;
        EXPECT_EQ(io.readSerializableObject(), nullptr) << c.what;
        EXPECT_EQ(g_plainConstructions, plainBefore) << c.what << ": nothing may be constructed";
        EXPECT_EQ(KRApplication::s_app, currentApp) << c.what;
    }
}

TEST_F(KRNativeFormatIOTest, AFailedReadYieldsNoObjectAndForgetsItsRequests) {
    struct Case {
        const char* what;
        std::string payload;
    };
    // The payload follows a valid class name, so the record is built before its reading fails. In
    // the second case the number 7 is read, then a text of 10 bytes is announced and 3 are there.
    // In the third, 13 makes the record register itself and then fail.
    const Case cases[] = {
        {"payload missing", ""},
        {"string cut short", le32(7) + le32(10) + "abc"},
        {"object failed after asking for the later call", le32(13)},
    };
    KRNativeFormatIOTestRecord earlier(1, "kept");
    for (const Case& c : cases) {
        writeTempFile("broken.bin", nameBytes("KRNativeFormatIOTestRecord") + c.payload);
        KRNativeFormatIO io;
        // This request predates the read and must survive it: a failed read takes back the
        // requests made during it, not the whole list.
        io.askForAfterAllDeserializedCall(&earlier);
        openRead(io, "broken.bin");
        // Taken after `earlier` was built, so that only the record made by the read can change the
        // count.
        const int liveBefore = g_liveRecords;
        EXPECT_EQ(io.readSerializableObject(), nullptr) << c.what;
        EXPECT_EQ(g_liveRecords, liveBefore) << c.what << ": the partial object is destroyed";
        ASSERT_EQ(io.getAfterAllDeserializedList().size(), 1) << c.what;
        EXPECT_EQ(io.getAfterAllDeserializedList()[0], &earlier) << c.what;
    }
}

TEST_F(KRNativeFormatIOTest, TypedObjectsAreWrittenByNameAndBuiltEmpty) {
    const KRNativeFormatIOTestRecord record(5, "not written");
    {
        KRNativeFormatIO io;
        openWrite(io, "typed.bin");
        // Null is a valid value here, unlike in writeSerializableObject: it is written as an empty
        // name, four zero bytes.
        EXPECT_TRUE(io.writeTypedObject(nullptr));
        EXPECT_TRUE(io.writeTypedObject(&record));
        EXPECT_TRUE(io.writeTypedObject(&record));
        // Three names follow the null, one for each of the reads below that comes after the null
        // one.
        EXPECT_TRUE(io.writeTypedObject(&record));
    }
    EXPECT_EQ(readFileBytes(tempPath("typed.bin")), nameBytes("") + nameBytes("KRNativeFormatIOTestRecord") +
                                                        nameBytes("KRNativeFormatIOTestRecord") +
                                                        nameBytes("KRNativeFormatIOTestRecord"));
    KRNativeFormatIO io;
    openRead(io, "typed.bin");
    EXPECT_EQ(io.readTypedObject<KRSerializable>(), nullptr) << "null was written";
    std::unique_ptr<KRSerializable> made(io.readTypedObject<KRSerializable>());
    auto* empty = dynamic_cast<KRNativeFormatIOTestRecord*>(made.get());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->value, 0) << "nothing is read into it";
    EXPECT_EQ(io.readTypedObject(*KRNativeFormatIOTestPlain::getClassTypeStatic()), nullptr)
        << "a class of another branch is refused";
    // The record does derive from KRTyped, yet asking for the root type itself gives null.
    EXPECT_EQ(io.readTypedObject(*KRTyped::getClassTypeStatic()), nullptr) << "the root admits no class";
}

TEST_F(KRNativeFormatIOTest, InternalMessageBlocsHoldTypeLengthAndMessage) {
    {
        KRNativeFormatIO io;
        openWrite(io, "msg.bin");
        EXPECT_TRUE(io.writeInternalMsgBloc(0x01020304));
        EXPECT_TRUE(io.writeInternalMsgBloc(-7));
    }
    // Each bloc is its id 5, its length 12 and the message; the length counts the 8 bytes of the
    // bloc's own header plus the 4 of the message.
    EXPECT_EQ(readFileBytes(tempPath("msg.bin")),
              le32(5) + le32(12) + le32(0x01020304) + le32(5) + le32(12) + le32(-7));

    KRNativeFormatIO io;
    openRead(io, "msg.bin");
    KRBinFileBlocHeader header;
    for (int expected : {0x01020304, -7}) {
        // The header has to be read first, since readInternalMsg takes only the four bytes after
        // it.
        ASSERT_TRUE(io.getBinaryFile().readBlocHeader(header));
        EXPECT_EQ(header.id, KRNativeFormatIO::kInternalMsgBlocId);
        EXPECT_EQ(io.readInternalMsg(), expected);
    }
    EXPECT_EQ(io.readInternalMsg(), -1) << "nothing left to read";
}

// A request is compared with the last entry alone. The second a repeats it and is dropped, null is
// ignored, and the final a is kept because b was added in between, which leaves a, b, a.
TEST_F(KRNativeFormatIOTest, OnlyAnImmediateRepeatOfARequestIsDropped) {
    KRNativeFormatIOTestRecord a(1, "a");
    KRNativeFormatIOTestRecord b(2, "b");
    KRNativeFormatIO io;
    io.askForAfterAllDeserializedCall(&a);
    io.askForAfterAllDeserializedCall(&a);
    io.askForAfterAllDeserializedCall(nullptr);
    io.askForAfterAllDeserializedCall(&b);
    io.askForAfterAllDeserializedCall(&a);
    const KRArray<KRSerializable*>& list = io.getAfterAllDeserializedList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0], &a);
    EXPECT_EQ(list[1], &b);
    EXPECT_EQ(list[2], &a);
}

}  // namespace
