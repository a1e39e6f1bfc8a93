/*
 * Checks the three pieces of state a KREvent carries: time stamp, source and consumed flag. The
 * tests create events by constructor, clone, assignment and registered class type, then compare
 * that state. Stamp and source travel with a copy, the consumed flag does not, and the source is
 * only pointed to.
 */
#include "framework/app/KREvent.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

void expectFresh(const KREvent& event) {
    EXPECT_EQ(event.getTimeStamp(), 0);
    EXPECT_EQ(event.getSource(), nullptr);
    EXPECT_FALSE(event.isConsumed());
}

}  // namespace

// The sample is stamped and consumed before emptyClone(), so a clone that took over either value
// would fail expectFresh().
TEST(KREventTest, DefaultsFromEveryConstruction) {
    KREvent plain;
    expectFresh(plain);

    KREvent sample;
    sample.setTimeStamp(99);
    sample.consume();
    std::unique_ptr<KRTyped> empty(sample.emptyClone());
    ASSERT_NE(dynamic_cast<KREvent*>(empty.get()), nullptr);
    expectFresh(*dynamic_cast<KREvent*>(empty.get()));

    const KRClassType* type = KRClassType::getFromName("KREvent");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type, KREvent::getClassTypeStatic());
    EXPECT_EQ(sample.getClassType(), type);
    std::unique_ptr<KRTyped> built(type->createInstance());
    ASSERT_NE(dynamic_cast<KREvent*>(built.get()), nullptr);
    expectFresh(*dynamic_cast<KREvent*>(built.get()));

    KRTyped source;
    KREvent sent(&source);
    EXPECT_EQ(sent.getSource(), &source);
    EXPECT_EQ(sent.getTimeStamp(), 0);
    EXPECT_FALSE(sent.isConsumed());
}

// The target of the assignment is consumed beforehand, which shows that assigning clears the flag
// and does not merely leave it alone. The stamp is negative and needs more than 32 bits, so a
// narrowed copy would be noticed.
TEST(KREventTest, CopiesKeepStampAndSourceButAreNeverConsumed) {
    KRTyped source;
    KREvent original(&source);
    original.setTimeStamp(-1234567890123LL);
    original.consume();

    KREvent constructed(original);
    KREvent assigned;
    assigned.consume();
    assigned = original;
    std::unique_ptr<KRTyped> clone(original.copyClone());
    const KREvent* cloned = dynamic_cast<const KREvent*>(clone.get());
    ASSERT_NE(cloned, nullptr);

    const KREvent* const copies[] = {&constructed, &assigned, cloned};
    for (const KREvent* copy : copies) {
        EXPECT_EQ(copy->getTimeStamp(), -1234567890123LL);
        EXPECT_EQ(copy->getSource(), &source);
        EXPECT_FALSE(copy->isConsumed());
    }
    EXPECT_TRUE(original.isConsumed());
}

TEST(KREventTest, ConsumedFlagAndSettersChangeOnlyTheirField) {
    KREvent event;
    event.unconsume();
    EXPECT_FALSE(event.isConsumed());
    event.consume();
    event.consume();
    EXPECT_TRUE(event.isConsumed());
    event.unconsume();
    EXPECT_FALSE(event.isConsumed());

    KRTyped source;
    event.setSource(&source);
    event.setTimeStamp(42);
    EXPECT_EQ(event.getSource(), &source);
    EXPECT_EQ(event.getTimeStamp(), 42);
    event.setSource(nullptr);
    EXPECT_EQ(event.getSource(), nullptr);
    EXPECT_EQ(event.getTimeStamp(), 42);
}

// An event does not own its source. Whoever sets one must keep it alive for as long as the event
// may be asked for it.
TEST(KREventTest, DestroyingAnEventLeavesItsSourceAlive) {
    std::unique_ptr<KREvent> source(new KREvent());
    source->setTimeStamp(7);
    KREvent* event = new KREvent(source.get());
    delete event;
    EXPECT_EQ(source->getTimeStamp(), 7);
}
