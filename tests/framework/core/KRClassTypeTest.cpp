/*
 * Checks the run-time class registry: KRClassType records, the hashed table that holds them, and
 * the casting, cloning and creation that KRTyped objects get through them. A small class hierarchy
 * comes first and is registered by macros during static initialisation, so the tests find its
 * records in place. The registry is shared by the whole process and several tests add records that
 * stay in it, so sizes are compared with earlier readings rather than fixed numbers. A
 * construction counter shows whether a creation really built an object.
 */
#include "framework/core/KRClassType.h"
#include "framework/core/KRTyped.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstring>
#include <memory>
#include <stdexcept>

// Counts every construction of the test classes, so that a test can tell
// that a refused creation built nothing.
struct KRTestConstructions {
    // Only rises; tests compare it with an earlier reading instead of resetting it.
    static int count;
};
int KRTestConstructions::count = 0;

// Virtual inheritance here and in KRTestPaint gives an object with both bases a single KRTyped
// part, so it converts to KRTyped* without ambiguity.
class KRTestShape : public virtual KRTyped {
    KR_TYPED_DECLARE();

    KRTestShape() { ++KRTestConstructions::count; }
    // A hand-written copy constructor has to name the KRTyped base and copy value itself, or both
    // would start from their defaults. It counts as a construction, so clones raise the counter
    // too.
    KRTestShape(const KRTestShape& other) : KRTyped(other), value(other.value) { ++KRTestConstructions::count; }
    int value = 0;
};

// Has no constructor of its own: its KRTestShape part does the counting, so one box adds 1.
class KRTestBox : public KRTestShape {
    KR_TYPED_DECLARE();
};

class KRTestPaint : public virtual KRTyped {
    KR_TYPED_DECLARE();

    KRTestPaint() { ++KRTestConstructions::count; }
    KRTestPaint(const KRTestPaint& other) : KRTyped(other) { ++KRTestConstructions::count; }
};

// Two bases, one root.
class KRTestPaintedBox : public KRTestBox, public KRTestPaint {
    KR_TYPED_DECLARE();
};

// The pure virtual function rules out instances, so this class is registered through the abstract
// macro and its builder answers null.
class KRTestAbstractShape : public KRTestShape {
    KR_TYPED_DECLARE();
    virtual int corners() const = 0;
};

template <typename T>
class KRTestHolder : public virtual KRTyped {
    KR_TYPED_DECLARE();
    T held{};
};
// This macro and its defining partner below handle one instantiation, registered under a name that
// includes the argument.
KR_TYPED_DECLARE_INSTANCE(KRTestHolder<int>);

// Asks for a class type from a static initialiser that runs before the class's
// own registration below: the record is made at this first request.
namespace {
// Its place above the definitions matters: variables in one source file are initialised in order,
// so moving it below them would no longer exercise the early request.
const KRClassType* const s_earlyRequestedType = KRTestBox::getOrCreateClassType();
}

KR_TYPED_DEFINE(KRTestShape, KRTyped);
KR_TYPED_DEFINE(KRTestBox, KRTestShape);
// The given name replaces the class name as the lookup key, so a search for KRTestPaint finds
// nothing.
KR_TYPED_DEFINE_NAMED(KRTestPaint, "KRTestPaint_Custom", KRTyped);
KR_TYPED_DEFINE(KRTestPaintedBox, KRTestBox, KRTestPaint);
KR_TYPED_DEFINE_ABSTRACT(KRTestAbstractShape, KRTestShape);
KR_TYPED_DEFINE_INSTANCE(KRTestHolder<int>, KRTyped);

namespace {

// Walks every position instead of calling getFromName, which returns a single record and would
// hide a duplicate.
int countRecordsNamed(const char* name) {
    int count = 0;
    for (int i = 0; i < KRClassType::getNumTypes(); ++i) {
        if (std::strcmp(KRClassType::getTypeAtPosition(i)->getName(), name) == 0) {
            ++count;
        }
    }
    return count;
}

}  // namespace

TEST(KRClassTypeTest, ClassesAreRegisteredOnceUnderTheirNamesAtLoad) {
    struct Case {
        const char* name;
        const KRClassType* type;
    };
    const Case cases[] = {
        {"KRTyped", KRTyped::getClassTypeStatic()},
        {"KRTestShape", KRTestShape::getClassTypeStatic()},
        {"KRTestBox", KRTestBox::getClassTypeStatic()},
        {"KRTestPaint_Custom", KRTestPaint::getClassTypeStatic()},
        {"KRTestPaintedBox", KRTestPaintedBox::getClassTypeStatic()},
        {"KRTestAbstractShape", KRTestAbstractShape::getClassTypeStatic()},
        {"KRTestHolder<int>", KRTestHolder<int>::getClassTypeStatic()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KRClassType::getFromName(c.name), c.type) << c.name;
        EXPECT_STREQ(c.type->getName(), c.name);
        EXPECT_EQ(countRecordsNamed(c.name), 1) << c.name;
    }
    EXPECT_EQ(KRClassType::getFromName("KRTestPaint"), nullptr);
    EXPECT_EQ(KRClassType::getFromName("KRTestUnknown"), nullptr);
    EXPECT_EQ(KRClassType::getFromName(nullptr), nullptr);
}

TEST(KRClassTypeTest, ClassTypeAskedForBeforeItsRegistrationIsTheRegisteredOne) {
    // If the registration had made a second record, the early pointer would differ from the one
    // the class now reports.
    EXPECT_EQ(s_earlyRequestedType, KRTestBox::getClassTypeStatic());
    EXPECT_EQ(KRTestBox::s_classType, s_earlyRequestedType);
}

TEST(KRClassTypeTest, HashCodeIsTheSignedCharacterSumModulo41) {
    struct Case {
        const char* name;
        int bucket;
    };
    // The remainder in C++ keeps the sign of the sum: A gives 65 - 41 = 24, while -148 leaves -25.
    // A null name gives 0 instead of being read.
    const Case cases[] = {
        {"", 0},         {nullptr, 0},      {"A", 24}, {"R", 0},  // 82 = 2 x 41
        {"KRTyped", 19}, {"\xC3\xA9", -25},                       // bytes above 127 count as negative: -61 - 87 = -148
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KRClassType::computeHashCode(c.name), c.bucket) << (c.name ? c.name : "(null)");
    }
}

TEST(KRClassTypeTest, BucketSizesCoverTheTable) {
    // The sizes must add up to the number of records, so that none is lost or counted in two
    // buckets. Buckets and positions outside the table answer 0 and null.
    int total = 0;
    for (int b = 0; b < KRClassType::kNumBuckets; ++b) {
        total += KRClassType::sizeOfHash(b);
    }
    EXPECT_EQ(total, KRClassType::getNumTypes());
    EXPECT_EQ(KRClassType::sizeOfHash(-1), 0);
    EXPECT_EQ(KRClassType::sizeOfHash(KRClassType::kNumBuckets), 0);
    EXPECT_EQ(KRClassType::getBucketStart(0), 0);
    EXPECT_EQ(KRClassType::getTypeAtPosition(-1), nullptr);
    EXPECT_EQ(KRClassType::getTypeAtPosition(KRClassType::getNumTypes()), nullptr);
}

TEST(KRClassTypeTest, NewRecordBecomesTheFirstOfItsBucket) {
    const char* const firstName = "KRTestOrderA0";
    const char* const secondName = "KRTestOrderSecondy";
    const char* const thirdName = "KRTestOrderThirdb";
    // The shifts expected below are worked out for buckets 5, 2 and 5, so a name that hashed
    // elsewhere would make them meaningless; hence the fatal checks.
    ASSERT_EQ(KRClassType::computeHashCode(firstName), 5);
    ASSERT_EQ(KRClassType::computeHashCode(secondName), 2);
    ASSERT_EQ(KRClassType::computeHashCode(thirdName), 5);

    const int numBefore = KRClassType::getNumTypes();
    int startsBefore[KRClassType::kNumBuckets];
    for (int b = 0; b < KRClassType::kNumBuckets; ++b) {
        startsBefore[b] = KRClassType::getBucketStart(b);
    }
    // The registry hands these same pointers back and the records stay in it for later tests, so
    // they are allocated and not deleted here.
    KRClassType* first = new KRClassType(firstName);
    KRClassType* second = new KRClassType(secondName);
    KRClassType* third = new KRClassType(thirdName);

    EXPECT_EQ(KRClassType::getNumTypes(), numBefore + 3);
    // The index is the order of registration and is separate from the table position: third has
    // the highest index yet stands before first.
    EXPECT_EQ(first->getIndex(), numBefore);
    EXPECT_EQ(second->getIndex(), numBefore + 1);
    EXPECT_EQ(third->getIndex(), numBefore + 2);
    for (int b = 0; b < KRClassType::kNumBuckets; ++b) {
        // A bucket's start moves by the number of new records in lower buckets. The one in bucket
        // 2 moves buckets 3 to 5 by 1, and the two in bucket 5 bring the shift to 3 from bucket 6
        // on.
        const int grown = b <= 2 ? 0 : (b <= 5 ? 1 : 3);
        EXPECT_EQ(KRClassType::getBucketStart(b), startsBefore[b] + grown) << b;
    }
    EXPECT_EQ(KRClassType::getTypeAtPosition(KRClassType::getBucketStart(2)), second);
    EXPECT_EQ(KRClassType::getTypeAtPosition(KRClassType::getBucketStart(5)), third);
    EXPECT_EQ(KRClassType::getTypeAtPosition(KRClassType::getBucketStart(5) + 1), first);
}

TEST(KRClassTypeTest, LookupFindsTheLastOfEqualNames) {
    const char* const name = "KRTestTwice";
    const int bucket = KRClassType::computeHashCode(name);
    const int sizeBefore = KRClassType::sizeOfHash(bucket);
    KRClassType* older = new KRClassType(name);
    KRClassType* newer = new KRClassType(name);
    // A new record goes to the front of its bucket, so the search meets the newer one first. The
    // older one is hidden, not removed, and still counts below.
    EXPECT_EQ(KRClassType::getFromName(name), newer);
    EXPECT_NE(older, newer);
    EXPECT_EQ(KRClassType::sizeOfHash(bucket), sizeBefore + 2);
    EXPECT_EQ(countRecordsNamed(name), 2);
}

TEST(KRClassTypeTest, EmptyNameIsRegisteredInBucketZero) {
    const int sizeBefore = KRClassType::sizeOfHash(0);
    KRClassType* empty = new KRClassType("");
    EXPECT_EQ(KRClassType::sizeOfHash(0), sizeBefore + 1);
    EXPECT_EQ(KRClassType::getFromName(""), empty);
}

TEST(KRClassTypeTest, NameWithNegativeSumIsRefusedAndNeverFound) {
    const int numBefore = KRClassType::getNumTypes();
    // The remainder of -25 names no bucket, so the constructor has to throw before it enters the
    // record, which the unchanged count confirms. A lookup of the same name answers null instead
    // of throwing.
    EXPECT_THROW(KRClassType("\xC3\xA9"), std::invalid_argument);
    EXPECT_EQ(KRClassType::getNumTypes(), numBefore);
    EXPECT_EQ(KRClassType::getFromName("\xC3\xA9"), nullptr);
}

TEST(KRClassTypeTest, RecordsCompareByIdentity) {
    const KRClassType& shape = *KRTestShape::getClassTypeStatic();
    // The copy has the same name at another address, and equality goes by the record, not by its
    // name.
    const KRClassType copy(shape);
    EXPECT_STREQ(copy.getName(), shape.getName());
    EXPECT_TRUE(copy != shape);
    EXPECT_FALSE(copy == shape);
    EXPECT_TRUE(shape == *KRClassType::getFromName("KRTestShape"));
    EXPECT_TRUE(shape != *KRTestBox::getClassTypeStatic());
}

TEST(KRClassTypeTest, ObjectKnowsItsDynamicClassThroughAnyView) {
    KRTestShape shape;
    KRTestBox box;
    KRTestPaintedBox paintedBox;
    KRTestHolder<int> holder;
    struct Case {
        const KRTyped* object;
        const KRClassType* type;
    };
    const Case cases[] = {
        {&shape, KRTestShape::getClassTypeStatic()},
        {&box, KRTestBox::getClassTypeStatic()},
        {&paintedBox, KRTestPaintedBox::getClassTypeStatic()},
        {&holder, KRTestHolder<int>::getClassTypeStatic()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.object->getClassType(), c.type) << c.type->getName();
    }
    // The static type is KRTestShape, yet the answer must come from the object's own class.
    const KRTestShape& boxAsShape = box;
    EXPECT_EQ(boxAsShape.getClassType(), KRTestBox::getClassTypeStatic());
}

TEST(KRClassTypeTest, CastInAnswersMembershipByClassType) {
    KRTestShape shape;
    KRTestBox box;
    KRTestPaint paint;
    KRTestPaintedBox paintedBox;
    const KRClassType& root = *KRTyped::getClassTypeStatic();
    const KRClassType& shapeType = *KRTestShape::getClassTypeStatic();
    const KRClassType& boxType = *KRTestBox::getClassTypeStatic();
    const KRClassType& paintType = *KRTestPaint::getClassTypeStatic();
    struct Case {
        KRTyped* object;
        const KRClassType* type;
        bool member;
    };
    const Case cases[] = {
        {&shape, &root, true},
        {&shape, &shapeType, true},
        {&shape, &boxType, false},
        {&shape, &paintType, false},
        {&box, &root, true},
        {&box, &shapeType, true},
        {&box, &boxType, true},
        {&box, &paintType, false},
        {&paint, &root, true},
        {&paint, &shapeType, false},
        {&paintedBox, &shapeType, true},
        {&paintedBox, &paintType, true},
    };
    for (const Case& c : cases) {
        // castIn gives back the object as a KRTyped* or null. With a single virtual root, that
        // pointer is the same whichever class was asked for.
        KRTyped* expected = c.member ? c.object : nullptr;
        EXPECT_EQ(c.object->castIn(*c.type), expected)
            << c.object->getClassType()->getName() << " in " << c.type->getName();
        const KRTyped* constObject = c.object;
        EXPECT_EQ(constObject->castIn(*c.type), expected);
    }
    EXPECT_EQ(KRTestShape::classCaster(nullptr), nullptr);
    EXPECT_EQ(KRTyped::classCaster(nullptr), nullptr);
}

TEST(KRClassTypeTest, RecordWithoutCasterOrBuilderAnswersNull) {
    // A record made by hand has a name but no base, caster or builder. It still derives from
    // itself, but not from KRTyped.
    const KRClassType* bare = new KRClassType("KRTestBare");
    KRTestShape shape;
    EXPECT_EQ(shape.castIn(*bare), nullptr);
    EXPECT_EQ(bare->createInstance(), nullptr);
    EXPECT_TRUE(bare->derivesFrom(*bare));
    EXPECT_FALSE(bare->derivesFrom(*KRTyped::getClassTypeStatic()));
}

TEST(KRClassTypeTest, ClonesKeepTheDynamicClass) {
    KRTestBox box;
    box.value = 7;
    const KRTyped& view = box;
    // Both clones belong to the caller. copyClone carries the 7 over, while emptyClone has the
    // default 0.
    std::unique_ptr<KRTyped> copy(view.copyClone());
    std::unique_ptr<KRTyped> empty(view.emptyClone());
    // Going down from a virtual base needs dynamic_cast; static_cast is not allowed there.
    ASSERT_NE(dynamic_cast<KRTestBox*>(copy.get()), nullptr);
    ASSERT_NE(dynamic_cast<KRTestBox*>(empty.get()), nullptr);
    EXPECT_EQ(dynamic_cast<KRTestBox&>(*copy).value, 7);
    EXPECT_EQ(dynamic_cast<KRTestBox&>(*empty).value, 0);

    KRTyped root;
    // The root class has no builder, so its clones are null even though the object itself exists.
    EXPECT_EQ(root.copyClone(), nullptr);
    EXPECT_EQ(root.emptyClone(), nullptr);
    EXPECT_EQ(KRTyped::classBuilder(), nullptr);
    EXPECT_EQ(KRTestAbstractShape::classBuilder(), nullptr);
}

TEST(KRClassTypeTest, CreateInstanceUsesTheBuilder) {
    std::unique_ptr<KRTyped> holder(KRTestHolder<int>::getClassTypeStatic()->createInstance());
    EXPECT_EQ(holder->getClassType(), KRTestHolder<int>::getClassTypeStatic());
    std::unique_ptr<KRTyped> painted(KRClassType::getFromName("KRTestPaintedBox")->createInstance());
    EXPECT_NE(dynamic_cast<KRTestPaint*>(painted.get()), nullptr);
    EXPECT_EQ(KRTyped::getClassTypeStatic()->createInstance(), nullptr);
    EXPECT_EQ(KRTestAbstractShape::getClassTypeStatic()->createInstance(), nullptr);
}

TEST(KRClassTypeTest, DerivesFromFollowsEveryBase) {
    const KRClassType* root = KRTyped::getClassTypeStatic();
    const KRClassType* shape = KRTestShape::getClassTypeStatic();
    const KRClassType* box = KRTestBox::getClassTypeStatic();
    const KRClassType* paint = KRTestPaint::getClassTypeStatic();
    const KRClassType* painted = KRTestPaintedBox::getClassTypeStatic();
    struct Case {
        const KRClassType* type;
        const KRClassType* base;
        bool derives;
    };
    // The relation includes the class itself and runs upward only. KRTestPaintedBox reaches
    // KRTestShape through KRTestBox but KRTestPaint through its second base, so following the
    // first base alone would miss it.
    const Case cases[] = {
        {root, root, true},     {shape, root, true},  {root, shape, false},    {box, shape, true},
        {shape, box, false},    {box, paint, false},  {painted, root, true},   {painted, shape, true},
        {painted, paint, true}, {painted, box, true}, {paint, painted, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.type->derivesFrom(*c.base), c.derives) << c.type->getName() << " from " << c.base->getName();
    }
}

TEST(KRClassTypeTest, CheckedCreationByNameBuildsOnlyDerivedClasses) {
    const KRClassType& shape = *KRTestShape::getClassTypeStatic();
    // constructions counts the counted bases built: a painted box builds two.
    struct Case {
        const char* name;
        bool created;
        int constructions;
    };
    const Case cases[] = {
        {"KRTestShape", true, 1},
        {"KRTestBox", true, 1},
        {"KRTestPaintedBox", true, 2},
        {"KRTestPaint_Custom", false, 0},   // registered, unrelated
        {"KRTestAbstractShape", false, 0},  // derived, no instances
        {"KRTyped", false, 0},              // a base, not derived
        {"KRTestUnknown", false, 0},
        {nullptr, false, 0},
    };
    for (const Case& c : cases) {
        // A refused name must leave the counter where it was. That shows the class is checked
        // before anything is built: building and then deleting would also answer null, but would
        // raise the count.
        const int before = KRTestConstructions::count;
        std::unique_ptr<KRTyped> made(KRClassType::createInstanceOf(c.name, shape));
        const char* label = c.name ? c.name : "(null)";
        EXPECT_EQ(made != nullptr, c.created) << label;
        EXPECT_EQ(KRTestConstructions::count - before, c.constructions) << label;
        if (made) {
            EXPECT_STREQ(made->getClassType()->getName(), c.name);
        }
    }
}

TEST(KRClassTypeTest, TypedCreationByNameGivesTheExpectedView) {
    // The result already has the requested type, so no cast is needed, and the caller owns it.
    std::unique_ptr<KRTestShape> box(KRTyped::createInstanceByName<KRTestShape>("KRTestBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getClassType(), KRTestBox::getClassTypeStatic());
    const int before = KRTestConstructions::count;
    EXPECT_EQ(KRTyped::createInstanceByName<KRTestShape>("KRTestPaint_Custom"), nullptr);
    EXPECT_EQ(KRTestConstructions::count, before);
}

// The child reports through its exit code, which is 0 only if the lookups answer null and the
// sizes and starts of the buckets sum to zero. It leaves with _exit, which skips static
// destructors and exit handlers that could still reach the destroyed records.
TEST(KRClassTypeTest, DestroyingAllTypesLeavesAnEmptyRegistry) {
    // Run in a child process: the records of every class dangle afterwards.
    EXPECT_EXIT(
        {
            KRClassType::destroyAllTypes();
            const bool empty = KRClassType::getNumTypes() == 0 && KRClassType::getFromName("KRTyped") == nullptr &&
                               KRClassType::getTypeAtPosition(0) == nullptr;
            int sizes = 0;
            for (int b = 0; b < KRClassType::kNumBuckets; ++b) {
                sizes += KRClassType::sizeOfHash(b) + KRClassType::getBucketStart(b);
            }
            KRClassType::destroyAllTypes();  // nothing left to do
            _exit(empty && sizes == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
