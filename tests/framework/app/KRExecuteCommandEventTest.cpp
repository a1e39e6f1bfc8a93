/*
 * Checks the event that carries a command's arguments, its returned value and its replay settings.
 * Arguments form an ordered list of reference-counted parameters, reached by index or by id, and
 * typed getters and setters work on the first entry with a matching id. Copies of an event share
 * the parameter objects, so a change made through one shows in the other. The last tests cover
 * getParamsString(), which turns the list into text for a script call and has to give the same
 * result in any locale.
 */
#include "framework/app/KRExecuteCommandEvent.h"

#include "framework/app/KRTextResource.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KREnumParam.h"
#include "framework/params/KRFloatParam.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRPointerParam.h"
#include "framework/params/KRStringCParam.h"
#include "framework/params/KRStringParam.h"
#include "framework/params/KRVec3fParam.h"

#include "KRStringTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using KRExecuteCommandEventCommaLocaleTest = LoftanCommaLocaleTest;

// getParamsString() appends to the string it is given, so starting from an empty one yields the
// arguments alone.
KRStringC paramsString(KRExecuteCommandEvent& event) {
    KRStringC out;
    getParamsString(out, event);
    return out;
}

// The source type starts at -1, meaning that none was set, and clear() returns to the same value.
TEST(KRExecuteCommandEventTest, NewEventHasDefaults) {
    KRExecuteCommandEvent event;
    EXPECT_EQ(event.getSourceType(), -1);
    EXPECT_EQ(event.getArgCount(), 0);
    EXPECT_EQ(event.getReturnedValue(), nullptr);
    EXPECT_FALSE(event.getWriteReplayLine());
    EXPECT_FALSE(event.getRememberAsRepeatLast());
    EXPECT_FALSE(event.getReplayLineWritten());
    EXPECT_TRUE(event.getExtraText().empty());
    EXPECT_EQ(KRClassType::getFromName("KRExecuteCommandEvent"), KRExecuteCommandEvent::getClassTypeStatic());
}

// The list may hold null entries, and they count as positions: the four additions give indexes 0
// to 3, with null at 0. A search by id steps over the null, compares case-sensitively and stops at
// the first match, so "count" gives index 1 and value 4, not 5. An empty id can be searched for
// like any other and finds index 2.
TEST(KRExecuteCommandEventTest, LookupsAreExactAndStepOverEmptyEntries) {
    KRExecuteCommandEvent event;
    event.addArgument(nullptr);
    event.addArgument(new KRIntParam("count", 4));
    event.addArgument(new KRIntParam("", 9));
    event.addArgument(new KRIntParam("count", 5));

    EXPECT_EQ(event.getArgCount(), 4);
    EXPECT_EQ(event.getArg(0), nullptr);
    EXPECT_EQ(event.getArg(-1), nullptr);
    EXPECT_EQ(event.getArg(4), nullptr);
    EXPECT_EQ(event.findArgIndex("count"), 1);
    EXPECT_EQ(event.findArgIndex("Count"), -1);
    EXPECT_EQ(event.findArgIndex(""), 2);
    EXPECT_EQ(event.getArgAsInt("count", 7), 4);
    EXPECT_EQ(event.getArgAsInt("Count", 7), 7);
    EXPECT_EQ(event.getArgAsInt(3), 5);
    // Access by index takes no default here, so a null entry reads as 0.
    EXPECT_EQ(event.getArgAsInt(0), 0);
}

// A getter finds the first entry with the id and then checks its type. If the type does not fit,
// it returns the default and does not go on to a later entry with the same id, which is why the
// int 3 behind the float "n" is never reached.
TEST(KRExecuteCommandEventTest, TypedGettersLookAtTheFirstMatchOnly) {
    int target = 0;
    KRExecuteCommandEvent event;
    event.addArgument(new KRFloatParam("n", 2.5f));
    event.addArgument(new KRIntParam("n", 3));
    event.addArgument(new KRStringParam("w", KRStringW(L"wide \u00e9")));
    event.addArgument(new KRStringCParam("c", KRStringC("bytes")));
    event.addArgument(new KRVec3fParam("v", KRVec3f(1.0f, 2.0f, 3.0f)));
    event.addArgument(new KRPointerParam("p", &target));
    event.addArgument(new KRBoolParam("b", true));

    EXPECT_EQ(event.getArgAsInt("n", 7), 7);  // the first "n" is a float
    EXPECT_FLOAT_EQ(event.getArgAsFloat("n", 9.0f), 2.5f);
    EXPECT_FLOAT_EQ(event.getArgAsFloat("missing", 9.0f), 9.0f);
    EXPECT_FLOAT_EQ(event.getArgAsFloat("w", 9.0f), 9.0f);
    EXPECT_TRUE(event.getArgAsBool("b", false));
    EXPECT_FALSE(event.getArgAsBool("missing", false));
    EXPECT_EQ(event.getArgAsStringC("c", "def"), KRStringC("bytes"));
    EXPECT_EQ(event.getArgAsStringC("v", "def"), KRStringC("def"));
    EXPECT_EQ(event.getArgAsStringW("w", KRStringW()), KRStringW(L"wide \u00e9"));
    // The wide getter also accepts a byte string and widens it, while the byte getter above gives
    // its default for a vector.
    EXPECT_EQ(event.getArgAsStringW("c", KRStringW()), KRStringW(L"bytes"));
    EXPECT_EQ(event.getArgAsStringW("missing", KRStringW(L"d")), KRStringW(L"d"));
    EXPECT_FLOAT_EQ(event.getArgAsVec3f("v").z, 3.0f);
    // Index 4 is "v", since both "n" entries, "w" and "c" come before it. With no default to pass,
    // a wrong type or an index out of range gives a zero vector.
    EXPECT_FLOAT_EQ(event.getArgAsVec3f(4).y, 2.0f);
    EXPECT_FLOAT_EQ(event.getArgAsVec3f("n").x, 0.0f);
    EXPECT_FLOAT_EQ(event.getArgAsVec3f(99).x, 0.0f);
    EXPECT_EQ(event.getArgAsPointer("p"), &target);
    EXPECT_EQ(event.getArgAsPointer("n"), nullptr);
}

// The result tells whether an argument was added, not whether the value was stored: updating an
// existing argument of the same type returns false although the new value is in place. Callers
// must not read false as failure.
TEST(KRExecuteCommandEventTest, TypedSetterUpdatesAddsOrReplaces) {
    KRExecuteCommandEvent event;
    // Missing without add: nothing.
    EXPECT_FALSE(event.setArgAsInt("n", 1, false));
    EXPECT_EQ(event.getArgCount(), 0);
    // Missing with add: appended.
    EXPECT_TRUE(event.setArgAsInt("n", 1, true));
    // Remembered to show that the update below keeps the same parameter object, which matters to
    // anyone else holding a reference to it.
    KRParam* first = event.getArg(0);
    // Same type: updated in place, whatever add says.
    EXPECT_FALSE(event.setArgAsInt("n", 2, true));
    EXPECT_EQ(event.getArg(0), first);
    EXPECT_EQ(event.getArgAsInt("n", 0), 2);

    event.setArgAsStringC("s", "x", true);
    // Other type without add: unchanged.
    EXPECT_FALSE(event.setArgAsFloat("n", 0.5f, false));
    EXPECT_EQ(event.getArgAsInt("n", 0), 2);
    // Other type with add: removed, the new one goes to the end.
    EXPECT_TRUE(event.setArgAsFloat("n", 0.5f, true));
    ASSERT_EQ(event.getArgCount(), 2);
    EXPECT_EQ(event.getArg(0)->getId(), KRStringC("s"));
    EXPECT_NE(dynamic_cast<KRFloatParam*>(event.getArg(1)), nullptr);
    EXPECT_FLOAT_EQ(event.getArgAsFloat("n", 0.0f), 0.5f);

    EXPECT_TRUE(event.setArgAsBool("b", true, true));
    EXPECT_TRUE(event.setArgAsVec3f("v", KRVec3f(1.0f, 0.0f, 0.0f), true));
    EXPECT_TRUE(event.setArgAsStringW("w", KRStringW(L"w"), true));
    EXPECT_FALSE(event.setArgAsStringW("w", KRStringW(L"w2"), true));
    EXPECT_EQ(event.getArgAsStringW("w", KRStringW()), KRStringW(L"w2"));
    EXPECT_FALSE(event.setArgAsStringC("s", "y", false));
    EXPECT_EQ(event.getArgAsStringC("s", ""), KRStringC("y"));
}

// The flags become letters in a fixed order: 0x1 gives S, 0x2 gives A and 0x4 gives C, so 0x7
// becomes "SCA" or, for 0x3, "SA". Other bits are not written, and with none of the three set, as
// for 0x8, no argument is added.
TEST(KRExecuteCommandEventTest, ModifierArgumentRoundTrip) {
    struct Case {
        KRModifierFlags flags;
        const char* text;  // null: nothing added
    };
    const Case cases[] = {
        {0x0, nullptr}, {0x8, nullptr}, {0x1, "S"}, {0x2, "A"}, {0x4, "C"}, {0x3, "SA"}, {0x7, "SCA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        KRExecuteCommandEvent event;
        EXPECT_EQ(event.addModifiersArg(c.flags), c.text != nullptr);
        // Starts with a bit outside the three modifiers to show that the reader adds to the
        // caller's flags and does not overwrite them: "SCA" turns 0x100 into 0x107. Callers who
        // want the modifiers alone must start from 0.
        KRModifierFlags read = 0x100;
        if (c.text == nullptr) {
            EXPECT_EQ(event.getArgCount(), 0);
            EXPECT_FALSE(event.getModifiersArg(read));
            EXPECT_EQ(read, 0x100);
            continue;
        }
        EXPECT_EQ(event.getArgAsStringC("cmd-modifiers", ""), KRStringC(c.text));
        EXPECT_TRUE(event.getModifiersArg(read));
        EXPECT_EQ(read, 0x100 | (c.flags & 0x7));
    }
}

// The reader passes over the null and the wide string, then uses the first byte string with the
// id. The letters may come in any order, so "AS" gives 0x2 | 0x1 = 0x3. The later "C" is not
// merged in, or the result would be 0x7.
TEST(KRExecuteCommandEventTest, ModifierReaderNeedsAByteStringArgument) {
    KRExecuteCommandEvent event;
    event.addArgument(nullptr);
    event.addArgument(new KRStringParam("cmd-modifiers", KRStringW(L"S")));  // wide: not it
    event.addArgument(new KRStringCParam("cmd-modifiers", "AS"));
    event.addArgument(new KRStringCParam("cmd-modifiers", "C"));
    KRModifierFlags flags = 0;
    EXPECT_TRUE(event.getModifiersArg(flags));
    EXPECT_EQ(flags, 0x3);
}

TEST(KRExecuteCommandEventTest, ReturnedValue) {
    KRExecuteCommandEvent event;
    // With no value set the answer is true, so a command that returns nothing does not look like
    // one that returned false.
    EXPECT_TRUE(event.getReturnedValueAsBool());
    event.setReturnedValue(false);
    EXPECT_FALSE(event.getReturnedValueAsBool());
    event.setReturnedValue(true);
    EXPECT_TRUE(event.getReturnedValueAsBool());

    // A value that gives no boolean counts as true.
    event.setReturnedValue(new KRVec3fParam("v"));
    EXPECT_TRUE(event.getReturnedValueAsBool());

    // The event holds its own reference, so the count is 2 with the local pointer. An int of 0
    // reads as false.
    KRCountedPtr<KRParam> held(new KRIntParam("i", 0));
    event.setReturnedValue(held.get());
    EXPECT_EQ(held->getRefCount(), 2);
    EXPECT_FALSE(event.getReturnedValueAsBool());
    event.setReturnedValue(held.get());  // the same object again stays alive
    EXPECT_EQ(held->getRefCount(), 2);
    event.setReturnedValue(static_cast<KRParam*>(nullptr));
    EXPECT_EQ(held->getRefCount(), 1);
}

TEST(KRExecuteCommandEventTest, CopiesShareArgumentsAndClearReleasesThem) {
    KRTyped source;
    KRExecuteCommandEvent event;
    event.setSource(&source);
    event.setTimeStamp(42);
    event.consume();
    event.setSourceType(KRExecuteCommandEvent::kSourceHotKey);
    event.setWriteReplayLine(true);
    event.setRememberAsRepeatLast(true);
    event.setReplayLineWritten(true);
    event.setExtraText(KRStringW(L"extra"));
    KRCountedPtr<KRParam> arg(new KRIntParam("n", 1));
    event.addArgument(arg.get());
    event.setReturnedValue(true);

    std::unique_ptr<KRTyped> cloned(event.copyClone());
    KRExecuteCommandEvent* clone = dynamic_cast<KRExecuteCommandEvent*>(cloned.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getSource(), &source);
    EXPECT_EQ(clone->getTimeStamp(), 42);
    EXPECT_FALSE(clone->isConsumed());
    EXPECT_EQ(clone->getSourceType(), 2);
    EXPECT_TRUE(clone->getWriteReplayLine());
    EXPECT_TRUE(clone->getRememberAsRepeatLast());
    EXPECT_TRUE(clone->getReplayLineWritten());
    EXPECT_EQ(clone->getExtraText(), KRStringW(L"extra"));
    EXPECT_EQ(clone->getArg(0), arg.get());
    EXPECT_EQ(clone->getReturnedValue(), event.getReturnedValue());
    // One reference each for the local pointer, the event and its clone.
    EXPECT_EQ(arg->getRefCount(), 3);

    // The clone shares the parameter object, so setting it in place changes what the original
    // event reads too.
    clone->setArgAsInt("n", 8, false);
    EXPECT_EQ(event.getArgAsInt("n", 0), 8);

    // Releases the arguments and returned value and resets the source and replay settings, but
    // leaves the time stamp and the consumed flag as they were. An event that is used again needs
    // those two reset separately.
    event.clear();
    EXPECT_EQ(event.getSource(), nullptr);
    EXPECT_EQ(event.getTimeStamp(), 42);
    EXPECT_TRUE(event.isConsumed());
    EXPECT_EQ(event.getSourceType(), -1);
    EXPECT_FALSE(event.getWriteReplayLine());
    EXPECT_FALSE(event.getRememberAsRepeatLast());
    EXPECT_FALSE(event.getReplayLineWritten());
    EXPECT_TRUE(event.getExtraText().empty());
    EXPECT_EQ(event.getArgCount(), 0);
    EXPECT_EQ(event.getReturnedValue(), nullptr);
    EXPECT_EQ(arg->getRefCount(), 2);
    cloned.reset();
    EXPECT_EQ(arg->getRefCount(), 1);
}

// Each argument is preceded by ", ", even the first, because the text continues a call whose
// opening and command name are already in the string. The closing bracket is left to the caller.
TEST(KRExecuteCommandEventTest, ParamsStringWritesEveryKind) {
    KRExecuteCommandEvent event;
    EXPECT_EQ(paramsString(event), KRStringC(""));

    KRStringC prefilled("kr.ExecCmd('set-x'");
    event.addArgument(new KRIntParam("count", 3));
    event.addArgument(new KRStringCParam("name", "abc"));
    getParamsString(prefilled, event);
    EXPECT_EQ(prefilled, KRStringC("kr.ExecCmd('set-x', count=3, name='abc'"));

    KRExecuteCommandEvent all;
    all.addArgument(nullptr);
    all.addArgument(new KRIntParam("", -7));
    all.addArgument(new KRFloatParam("f", 0.5f));
    all.addArgument(new KRBoolParam("on", true));
    all.addArgument(new KRBoolParam("off", false));
    all.addArgument(new KRStringParam("w", KRStringW(L"\u00e9t\u00e9")));
    all.addArgument(new KRVec3fParam("v", KRVec3f(1.0f, 2.0f, 3.0f)));
    all.addArgument(new KRPointerParam("p"));
    // The null entry is written as '' to keep its place, and an empty id leaves out the "id="
    // part. Numbers and booleans stand without quotes, wide text becomes UTF-8 (U+00E9 is the
    // bytes C3 A9), and the vector and the pointer give an empty quoted value.
    EXPECT_EQ(paramsString(all), KRStringC(", '', -7, f=0.5000000, on=1, off=0, w='\xc3\xa9t\xc3\xa9', v='', p=''"));
}

// An enumeration is written as the id of its selected item, not as its text "B". Quote, comma and
// hash in the id each get a backslash, so it's,# becomes it\'s\,\#.
TEST(KRExecuteCommandEventTest, ParamsStringQuotesEnumerationValues) {
    KRCountedPtr<KRTextResource> first(new KRTextResource("mode-a", KRStringW(L"A")));
    KRCountedPtr<KRTextResource> second(new KRTextResource("it's,#", KRStringW(L"B")));
    KREnumParam* e = new KREnumParam("mode");
    e->addItem(first.get(), nullptr, false);
    e->addItem(second.get(), nullptr, false);
    e->setSelectedItem(1, nullptr);
    KRExecuteCommandEvent event;
    event.addArgument(e);
    EXPECT_EQ(paramsString(event), KRStringC(", mode='it\\'s\\,\\#'"));
}

// A formatter that followed the decimal sign of a comma locale would write 2,2500000, and the
// comma would then read as the start of another argument.
TEST_F(KRExecuteCommandEventCommaLocaleTest, FloatsAreWrittenWithAPoint) {
    KRExecuteCommandEvent event;
    event.addArgument(new KRFloatParam("f", 2.25f));
    EXPECT_EQ(paramsString(event), KRStringC(", f=2.2500000"));
}

}  // namespace
