/*
 * Checks that a counted pointer keeps the object's count equal to the number of its holders and
 * deletes the object when the last one lets go. The test objects write each deletion to an int on
 * the test's stack, which the tests then read. That int is declared before the pointers because
 * locals die in reverse order, and a deletion at the end of the test still writes to it.
 */
#include "framework/core/KRCounted.h"
#include "framework/core/KRCountedPtr.h"

#include "framework/core/KRArray.h"

#include <gtest/gtest.h>

namespace {

// A counted object that reports its deletion.
class KRTestResource : public virtual KRCounted {
public:
    explicit KRTestResource(int* deletions) : m_deletions(deletions) {}
    // A copy reports to the same counter as its source, so the end of a stack copy adds one as
    // well.
    KRTestResource(const KRTestResource& other) = default;
    ~KRTestResource() override { ++*m_deletions; }

private:
    int* m_deletions;
};

// Two counted bases share one count through virtual inheritance.
class KRTestNamed : public virtual KRCounted {};
// With plain inheritance there would be two KRCounted parts, and getRefCount() on the whole object
// would be ambiguous.
class KRTestNamedResource : public KRTestResource, public KRTestNamed {
public:
    explicit KRTestNamedResource(int* deletions) : KRTestResource(deletions) {}
};

}  // namespace

TEST(KRCountedPtrTest, LastHolderDeletesTheObjectOnce) {
    int deletions = 0;
    {
        KRCountedPtr<KRTestResource> first(new KRTestResource(&deletions));
        EXPECT_EQ(first->getRefCount(), 1);
        {
            KRCountedPtr<KRTestResource> second(first);
            KRCountedPtr<KRTestResource> third;
            third = second;
            EXPECT_EQ(first->getRefCount(), 3);
        }
        EXPECT_EQ(first->getRefCount(), 1);
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 1);
}

TEST(KRCountedPtrTest, SelfAssignmentKeepsTheObject) {
    int deletions = 0;
    KRCountedPtr<KRTestResource> held(new KRTestResource(&deletions));
    KRTestResource* raw = held.get();
    // Releasing the old pointer before counting the new one would take the count from 1 to 0 here
    // and delete the object about to be held.
    held = raw;
    EXPECT_EQ(held->getRefCount(), 1);
    KRCountedPtr<KRTestResource>& alias = held;
    held = alias;
    EXPECT_EQ(held->getRefCount(), 1);
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(held.get(), raw);
}

TEST(KRCountedPtrTest, ReassignmentReleasesTheFormerObject) {
    int deletions = 0;
    KRCountedPtr<KRTestResource> held(new KRTestResource(&deletions));
    held = new KRTestResource(&deletions);
    EXPECT_EQ(deletions, 1);
    held = nullptr;
    EXPECT_EQ(deletions, 2);
    EXPECT_FALSE(held);
    KRCountedPtr<KRTestResource> moved(new KRTestResource(&deletions));
    // The move hands over the reference, so the count stays at 1 and the source is left null.
    held = std::move(moved);
    EXPECT_EQ(held->getRefCount(), 1);
    EXPECT_EQ(moved.get(), nullptr);
}

TEST(KRCountedPtrTest, CopyingACountedObjectDoesNotCopyItsCount) {
    int deletions = 0;
    KRCountedPtr<KRTestResource> held(new KRTestResource(&deletions));
    // The copy has no holder yet, so it must start at 0 although its source stands at 1.
    KRTestResource copy(*held);
    EXPECT_EQ(copy.getRefCount(), 0);
    copy = *held;
    EXPECT_EQ(copy.getRefCount(), 0);
    EXPECT_EQ(held->getRefCount(), 1);
}

TEST(KRCountedPtrTest, ObjectNeverHeldIsLeftToItsCreator) {
    int deletions = 0;
    KRTestResource onStack(&deletions);
    EXPECT_EQ(onStack.getRefCount(), 0);
    onStack.addRef();
    onStack.addRef();
    // This stops at 1, short of the 0 at which a held object is deleted, as a stack object must
    // not be.
    onStack.releaseRef();
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(onStack.getRefCount(), 1);
}

TEST(KRCountedPtrTest, BasesDerivingFromCountedShareOneCount) {
    int deletions = 0;
    {
        KRCountedPtr<KRTestNamedResource> whole(new KRTestNamedResource(&deletions));
        KRCountedPtr<KRTestResource> asResource(whole);
        KRCountedPtr<KRTestNamed> asNamed;
        asNamed = whole;
        EXPECT_EQ(whole->getRefCount(), 3);
        // The most derived pointer goes first, so the last release comes through KRTestNamed and
        // must still run the destructor of KRTestResource.
        whole = nullptr;
        asResource = nullptr;
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 1);
}

TEST(KRCountedPtrTest, ArraysOfCountedPointersReleaseOnDestruction) {
    int deletions = 0;
    {
        KRCountedPtr<KRTestResource> shared(new KRTestResource(&deletions));
        KRArray<KRCountedPtr<KRTestResource>> holders;
        for (int i = 0; i < 5; ++i) {
            // Five copies and shared itself make 6 holders; erasing two leaves 4.
            holders.push_back(shared);
        }
        holders.push_back(KRCountedPtr<KRTestResource>(new KRTestResource(&deletions)));
        EXPECT_EQ(shared->getRefCount(), 6);
        holders.erase(holders.begin(), holders.begin() + 2);
        EXPECT_EQ(shared->getRefCount(), 4);
        // The last element is the only holder of the second object, so removing it deletes that
        // object at once.
        holders.pop_back();
        EXPECT_EQ(deletions, 1);
    }
    EXPECT_EQ(deletions, 2);
}
