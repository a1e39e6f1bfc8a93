// The agreement window: what its start-up steps register, its content (the
// agreement decoded from UTF-8, the two buttons, the title, the size), the
// refused close button, and the agreement stored once and remembered by a
// second start.

#include "KRAppWindowTestEnv.h"

#include "app/KREULAWindow.h"
#include "app/KRTopWindowClass.h"
#include "app/KRTopWindowMgr.h"
#include "app/LoftanviewApp.h"
#include "framework/app/KRApplication.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRFourCharCode.h"
#include "framework/app/KROnAppInitStepEvent.h"
#include "framework/app/KRPrefMgr.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/ui/KRTopWindowEvent.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/layouts/KRFrame.h"
#include "framework/ui/widgets/KRTextEdit.h"

#include <filesystem>
#include <fstream>

namespace {

// The escapes are UTF-8 sequences of two, three and four bytes, so a reader that took each byte
// for one character would fail the comparison in the window test.
const char* const kAgreement = "Agreement \xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80\nline two";
// The same, its hard line break joined: the text area wraps it.
const char* const kAgreementShown = "Agreement \xc3\xa9t\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 line two";

// Every test starts with the params, commands and window class registered and with a licence file
// in its own folder. Much of this lives in static members and singletons that outlast a test,
// which is why TearDown puts each of them back.
class KREULAWindowTest : public KRAppWindowTest {
protected:
    void SetUp() override {
        KRAppWindowTest::SetUp();
        KRPrefMgr::initPrefMgr();
        // What the program's start-up steps run.
        KRApplication::executeStaticInitFuncs(kKRAppInitStepBuildParamsAndCommands, kKRAppInitAfterStep);
        KRApplication::executeStaticInitFuncs(kKRAppInitStepBuildTopWindowClasses, kKRAppInitAfterStep);
        const std::string path = folder() + "/Tessaro_EULA.txt";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a window reads it. Binary mode keeps the line break a single byte on
        // each platform.
        std::ofstream(path, std::ios::binary) << kAgreement;
        KREULAWindow::m_licenseAgreementFilePath = KRStringW(path.c_str());
    }
    void TearDown() override {
        KREULAWindow::m_licenseAgreementFilePath = KRStringW();
        // Only the pointer is cleared; nothing is deleted here. The next SetUp registers the class
        // again and sets it anew.
        KREULAWindow::m_topWindowClassStatic = nullptr;
        // One test doubles the scale. Resetting it here rather than in that test also covers an
        // assertion that returns early.
        KRUIComponentsInternal::s_UIScalingFactor = 1.0f;
        KRPrefMgr::releasePrefMgr();
        KRAppWindowTest::TearDown();
    }
    // Null when no window is open, which is how the tests see that it closed. The class pointer is
    // dereferenced, so this may be called only while the class is registered.
    static KREULAWindow* window() {
        return dynamic_cast<KREULAWindow*>(KREULAWindow::m_topWindowClassStatic->getWindow());
    }
    // Looked up on each call, because the last test replaces the param manager and a kept pointer
    // would dangle. Null when the param is not registered.
    static KRBoolParam* agreed() { return KRParamMgr::s_mgr->getMainPool().findBoolParam(KRStringC("EULA-agreed")); }
    // The id must belong to a registered command, since the result is used unchecked; the first
    // test asserts both ids.
    static void press(const char* id) { KRCommandMgr::s_mgr->findCommand(KRStringC(id))->execute(); }
    std::string autoSavePath() const { return folder() + "/auto-save-prefs.pref"; }
};

TEST_F(KREULAWindowTest, TheStartUpStepsRegisterThePreferenceCommandsAndClass) {
    ASSERT_NE(agreed(), nullptr);
    EXPECT_FALSE(agreed()->getValue());
    EXPECT_TRUE(agreed()->hasFlags(KRParam::kPreference | KRParam::kAutoSavePreference));
    // The pair type is spelled out because the element type of a braced list must be deducible.
    for (const auto& [id, text] : {std::pair<const char*, const wchar_t*>{"EULA-disagree", L"I disagree!"},
                                   std::pair<const char*, const wchar_t*>{"EULA-agree", L"I agree!"}}) {
        KRCommand* cmd = KRCommandMgr::s_mgr->findCommand(KRStringC(id));
        ASSERT_NE(cmd, nullptr) << id;
        EXPECT_EQ(cmd->getTextRscEloI()->getText(), KRStringW(text)) << id;
    }
    ASSERT_NE(KREULAWindow::m_topWindowClassStatic, nullptr);
    EXPECT_EQ(KREULAWindow::m_topWindowClassStatic->getId(), KRStringC("KREULAWindow"));
    // Registering the window class also yields a command, whose id is "TWpopup-" followed by the
    // class id.
    EXPECT_NE(KRCommandMgr::s_mgr->findCommand(KRStringC("TWpopup-KREULAWindow")), nullptr);
}

TEST_F(KREULAWindowTest, TheWindowShowsTheAgreementDecodedAndItsTwoButtons) {
    KREULAWindow::openEULAWindow(false);
    KREULAWindow* shown = window();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(widgetIds(shown), "EULA-disagree EULA-agree");
    EXPECT_EQ(shown->getTitle()->getText(), KRStringW(L"License Agreement"));
    EXPECT_FALSE(shown->showCloseButton());
    EXPECT_FALSE(shown->showMinimizeMaximizeButton());
    EXPECT_EQ(shown->getTopWindowFlags() & KRTopWindow::kFlagCustomizable, 0);

    // The text area is reached by position, as the first child of the main component's first
    // child, so a change of layout has to be followed here.
    auto* text = dynamic_cast<KRTextEdit*>(shown->getMainComponent()->getChild(0)->getChild(0));
    ASSERT_NE(text, nullptr);
    // Both bits are masked and only the multi-line one may remain: the agreement can be read but
    // not edited.
    EXPECT_EQ(text->getTextEditFlags() & (KRTextEdit::kFlagEditable | KRTextEdit::kFlagMultiLine),
              KRTextEdit::kFlagMultiLine);
    KRStringW content;
    text->getText(content);
    EXPECT_EQ(content.toUtf8(), kAgreementShown);

    KRFrame* frame = dynamic_cast<KRFrame*>(root().getChild(0));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getSize(), KRPixSize(600, 500));
}

// The licence comes with its lines broken at 80 columns: its paragraphs are
// joined so that they wrap to the window, its layout (headings, indented
// blocks, blank lines between paragraphs) kept.
TEST(KREULAWindowText, HardLineBreaksInsideParagraphsAreJoined) {
    struct Case {
        const char* what;
        const wchar_t* text;
        const wchar_t* shown;
    };
    // A single break becomes one blank, and a blank line stays. Indentation decides the rest: a
    // line indented by 4 after another indented by 4 is joined and loses its indent, while one
    // indented by 11 after one indented by 8 keeps its own line. Carriage returns and blanks
    // before a break are dropped.
    const Case cases[] = {
        {"a paragraph", L"one line\nand the next\nand a third", L"one line and the next and a third"},
        {"paragraphs", L"first\ngoes on\n\nsecond\ngoes on", L"first goes on\n\nsecond goes on"},
        {"indented first line", L"  The licence is\nfree.", L"  The licence is free."},
        {"indented block", L"    a) The work must\n    carry notices.", L"    a) The work must carry notices."},
        {"centred heading", L"        TITLE\n           Version 3\n", L"        TITLE\n           Version 3\n"},
        {"Windows line ends", L"one\r\ntwo\r\n\r\nthree", L"one two\n\nthree"},
        {"trailing blanks", L"one   \ntwo", L"one two"},
        {"empty", L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KREULAWindow::unwrappedText(KRStringW(c.text)), KRStringW(c.shown)) << c.what;
    }
}

TEST_F(KREULAWindowTest, TessaroTitlesItsAgreementAndAScaledWindowIsBigger) {
    // The application id selects the title with product name and version; under the fixture's own
    // id the title is the plain "License Agreement". It is set before opening, as is the scale,
    // which turns 600 by 500 into 1200 by 1000.
    KRApplication::s_app->setAppInternalId(krFourCharCode("lfac"));
    KRUIComponentsInternal::s_UIScalingFactor = 2.0f;
    KREULAWindow::openEULAWindow(false);
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->getTitle()->getText(), KRStringW(L"Tessaro 1.0 License Agreement"));
    KRFrame* frame = dynamic_cast<KRFrame*>(root().getChild(0));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->getSize(), KRPixSize(1200, 1000));
}

// The version the program was started as ("-prodVer 2.0") is the one agreed
// to.
TEST_F(KREULAWindowTest, TheAgreementIsTitledWithTheVersionTheProgramWasStartedAs) {
    KRApplication::s_app->setAppInternalId(krFourCharCode("lfac"));
    LoftanviewApp::s_productVersionStr = "2.0";
    KREULAWindow::openEULAWindow(false);
    // Cleared before the first assertion, so that a failure cannot leave this static set for later
    // tests.
    LoftanviewApp::s_productVersionStr.clear();
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->getTitle()->getText(), KRStringW(L"Tessaro 2.0 License Agreement"));
}

TEST_F(KREULAWindowTest, OnlyTheCommandsCloseTheWindow) {
    KREULAWindow::openEULAWindow(false);
    ASSERT_NE(window(), nullptr);
    // The request returns true although the window stays, so the result does not tell a caller
    // that the window has closed.
    EXPECT_TRUE(KREULAWindow::m_topWindowClassStatic->closeTopWindow(1));
    EXPECT_NE(window(), nullptr);
    press("EULA-disagree");
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(root().getNumChildren(), 0);
    EXPECT_FALSE(agreed()->getValue());
    EXPECT_FALSE(std::filesystem::exists(autoSavePath()));

    // The commands outlive the record at the program's end.
    KRTopWindowMgr::getMgr()->removeAllTopWindowClasses();
    press("EULA-disagree");
    KREULAWindow::openEULAWindow(false);
    // The root is examined instead of window(), which would go through the class record just
    // removed.
    EXPECT_EQ(root().getNumChildren(), 0);
}

TEST_F(KREULAWindowTest, AgreeingIsStoredOnceAndASecondStartDoesNotAskAgain) {
    EXPECT_TRUE(KREULAWindow::openEULAWindowIfNotAgreed(false));
    press("EULA-agree");
    EXPECT_EQ(window(), nullptr);
    EXPECT_TRUE(KREULAWindow::isAgreed());
    // The file is there straight after the command, without any explicit save by the test.
    ASSERT_TRUE(std::filesystem::exists(autoSavePath()));

    // Agreeing again changes and writes nothing (once the place the closed
    // window left to save is saved); disagreeing keeps it.
    KRPrefMgr::s_prefMgr->saveAutoSavePreferencesNow(true);
    // With the file gone, its return would prove a write, so its absence after the second press
    // shows that nothing was stored.
    std::filesystem::remove(autoSavePath());
    press("EULA-agree");
    EXPECT_FALSE(std::filesystem::exists(autoSavePath()));
    KREULAWindow::openEULAWindow(false);
    press("EULA-disagree");
    EXPECT_TRUE(KREULAWindow::isAgreed());
    // Puts back the file removed above, for the second start to load.
    KRPrefMgr::s_prefMgr->saveAutoSavePreferencesNow(false);

    // A second start: fresh params and preferences read from the folder.
    KRPrefMgr::releasePrefMgr();
    KRParamMgr::releaseSingleton();
    KRParamMgr::initSingleton();
    KRPrefMgr::initPrefMgr();
    KREULAWindow::buildParamsAndCommands();
    // Still false before loading, which proves that the true value below comes from the file and
    // not from memory left by the first start.
    EXPECT_FALSE(KREULAWindow::isAgreed());
    KRPrefMgr::s_prefMgr->loadAutoSavePreferences();
    EXPECT_TRUE(KREULAWindow::isAgreed());
    // False means that no window was opened, as the empty root confirms; the first start got true
    // from the same call.
    EXPECT_FALSE(KREULAWindow::openEULAWindowIfNotAgreed(false));
    EXPECT_EQ(root().getNumChildren(), 0);
}

}  // namespace
