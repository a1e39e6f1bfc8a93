// The UI server: widgets through the replaceable factory, searches by the
// object a widget stands for, and the mouse cursor stack.

#include "KRUITestEnv.h"

#include "framework/app/KRApplication.h"
#include "framework/app/KRApplication_NO.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRScriptCmd.h"
#include "framework/app/KRTextResource.h"
#include "framework/core/KRStringW_Qt.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/ui/KRUIServer.h"
#include "framework/ui/KRUIWidgetFactory.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QTemporaryDir>

#include <map>

namespace {

using Ptr = KRCountedPtr<KRUIComponent>;

// Makes plain components for buttons and labels and remembers what each
// stands for, as the widget library's factory does with its widgets.
class KRStandInWidgetFactory : public KRUIWidgetFactory {
public:
    // Keeps a counted reference, so a test can still examine a command that the command manager
    // does not list. The widget map below holds a plain pointer and keeps nothing alive.
    KRUIComponent* createButton(KRCommand* command) override {
        m_lastCommand = command;
        return makeWidget(command);
    }
    // A null text is stored too, which is how a test sees that no resource was found. The label is
    // recorded as standing for no object.
    KRUIComponent* createLabel(const KRTextResource* text, const KRImageResource*) override {
        m_lastLabel = text;
        return makeWidget(nullptr);
    }
    // The return value tells two kinds of null apart: a label gives true with a null object, while
    // a component not made by this factory gives false with a null object. The output is written
    // in both cases.
    bool getWidgetObject(const KRUIComponent* component, KRExecutiveLayerObject*& object) const override {
        const auto it = m_objects.find(component);
        object = it != m_objects.end() ? it->second : nullptr;
        return it != m_objects.end();
    }
    // Returns a plain pointer that the caller must take into a counted one. Assigning through []
    // instead of inserting means that a widget at a reused address replaces the old entry.
    KRUIComponent* makeWidget(KRExecutiveLayerObject* object) {
        auto* widget = new KRUIComponent();
        m_objects[widget] = object;
        return widget;
    }

    KRCountedPtr<KRCommand> m_lastCommand;
    const KRTextResource* m_lastLabel = nullptr;

private:
    std::map<const KRUIComponent*, KRExecutiveLayerObject*> m_objects;
};

class KRUIServerTest : public KRUITest {
protected:
    void SetUp() override {
        KRUITest::SetUp();
        // install() returns the factory that was in place, which TearDown() puts back.
        m_previous = KRUIWidgetFactory::install(&m_factory);
        KRCommandMgr::initSingleton();
        KRParamMgr::initSingleton();
    }
    void TearDown() override {
        // The factory is a member and outlives TearDown(), so without this line its reference to
        // the command would last beyond the release of the command manager.
        m_factory.m_lastCommand = nullptr;
        KRParamMgr::releaseSingleton();
        KRCommandMgr::releaseSingleton();
        KRUIWidgetFactory::install(m_previous);
        KRUITest::TearDown();
    }

    KRStandInWidgetFactory m_factory;

private:
    KRUIWidgetFactory* m_previous = nullptr;
};

TEST_F(KRUIServerTest, TheBaseFactoryMakesNoWidgetAndAScriptButtonLeavesNoCommand) {
    // With null installed, requests reach the base factory, which makes no widget, so the calls
    // below must pass its null on.
    KRUIWidgetFactory::install(nullptr);
    KRBoolParam param("flag");
    EXPECT_EQ(KRUIServer::createWidget(&param), nullptr);
    EXPECT_EQ(KRUIServer::createWidget(nullptr), nullptr);
    EXPECT_EQ(KRUIServer::createEnumParamWidget(nullptr), nullptr);
    // Under sanitizers a command kept alive by nobody would show as a leak.
    EXPECT_EQ(KRUIServer::createScriptButton(KRStringC("Run"), KRStringC("print 1")), nullptr);
    EXPECT_TRUE(KRCommandMgr::s_mgr->getCommands().empty());
    KRUIWidgetFactory::install(&m_factory);
}

TEST_F(KRUIServerTest, AScriptButtonIsBoundToANewUnregisteredCommandWithItsLabel) {
    // The arguments are UTF-8: the bytes C3 A9 are the single character U+00E9. The wide strings
    // compared below hold one character there, so decoding byte by byte would give two and fail.
    // The escape \xa9 ends before "g" because "g" is not a hex digit.
    const Ptr button = KRUIServer::createScriptButton(KRStringC("R\xc3\xa9gler"), KRStringC("print('\xc3\xa9')"));
    ASSERT_NE(button, nullptr);
    // The button itself is a plain component, so the command is reached through the reference the
    // factory kept.
    auto* script = dynamic_cast<KRScriptCmd*>(m_factory.m_lastCommand.get());
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->getScript(), KRStringW(L"print('\u00e9')"));
    ASSERT_NE(script->getTextRscEloI(), nullptr);
    EXPECT_EQ(script->getTextRscEloI()->getText(), KRStringW(L"R\u00e9gler"));
    EXPECT_TRUE(KRCommandMgr::s_mgr->getCommands().empty());
}

TEST_F(KRUIServerTest, ALabelGetsTheResourceFoundByIdOrNone) {
    KRResourceServer::addOrReplaceTextRsc(KRStringC("ui-server-test-label"), KRStringW(L"Hello"));
    const Ptr found = KRUIServer::createLabel(KRStringC("ui-server-test-label"));
    ASSERT_NE(m_factory.m_lastLabel, nullptr);
    EXPECT_EQ(m_factory.m_lastLabel->getText(), KRStringW(L"Hello"));
    // An unknown id still yields a widget, but with a null text. The first label left m_lastLabel
    // set, so the null below proves that the factory was called again.
    const Ptr missing = KRUIServer::createLabel(KRStringC("ui-server-test-no-such-label"));
    EXPECT_NE(missing, nullptr);
    EXPECT_EQ(m_factory.m_lastLabel, nullptr);
}

TEST_F(KRUIServerTest, SearchesGoDepthFirstAndPreferTheParameterOfAnId) {
    // The parameter and the first command share an id on purpose, to show which one a search by id
    // takes. The second command has an id of its own but gets no widget.
    KRParam* param =
        KRParamMgr::s_mgr->getMainPool().createBoolParam(nullptr, KRStringC(), KRStringC("shared-id"), true);
    // The cast gives the null pointer a type, so that the overload taking a handler is chosen.
    KRCommand* command = KRCommandMgr::s_mgr->createCommand(static_cast<KRCommandHandler*>(nullptr), KRStringC(),
                                                            KRStringC("shared-id"));
    KRCommand* other =
        KRCommandMgr::s_mgr->createCommand(static_cast<KRCommandHandler*>(nullptr), KRStringC(), KRStringC("other-id"));

    const Ptr outer = namedComponent("outer");
    const Ptr group = namedComponent("group");
    const Ptr deepParamWidget = m_factory.makeWidget(param);
    const Ptr laterParamWidget = m_factory.makeWidget(param);
    const Ptr commandWidget = m_factory.makeWidget(command);
    // The outer component holds group, commandWidget and laterParamWidget, in that order, and
    // group holds deepParamWidget. Depth first meets the deep widget before the later one; a
    // search level by level would return laterParamWidget.
    outer->addChild(group, -1);
    group->addChild(deepParamWidget, -1);
    outer->addChild(commandWidget, -1);
    outer->addChild(laterParamWidget, -1);

    EXPECT_EQ(KRUIServer::findUICompFromELO(param, outer.get()), deepParamWidget.get());
    EXPECT_EQ(KRUIServer::findUICompFromELO(command, outer.get()), commandWidget.get());
    // The search covers the given root and what is below it. The parameter's widgets are not under
    // commandWidget, so nothing is found.
    EXPECT_EQ(KRUIServer::findUICompFromELO(param, commandWidget.get()), nullptr);
    // A null object must be refused outright: the factory also reports null for outer and group,
    // so comparing objects alone would match them.
    EXPECT_EQ(KRUIServer::findUICompFromELO(nullptr, outer.get()), nullptr);
    EXPECT_EQ(KRUIServer::findUICompFromELO(param, nullptr), nullptr);

    // Starts as the command, so the check below shows that the search overwrote it with the
    // parameter.
    KRExecutiveLayerObject* found = command;
    EXPECT_EQ(KRUIServer::findUICompFromELOid(KRStringC("shared-id"), outer.get(), &found), deepParamWidget.get());
    EXPECT_EQ(found, param);
    // Object and widget are reported separately: "other-id" names a command, so found is set
    // although no widget stands for it. With an unknown id found is reset to null and does not
    // keep the earlier command.
    EXPECT_EQ(KRUIServer::findUICompFromELOid(KRStringC("other-id"), outer.get(), &found), nullptr);
    EXPECT_EQ(found, other);
    EXPECT_EQ(KRUIServer::findUICompFromELOid(KRStringC("no-such-id"), outer.get(), &found), nullptr);
    EXPECT_EQ(found, nullptr);
}

TEST_F(KRUIServerTest, ScreenQuestionsWithoutAManagerAnswerZero) {
    KRUIComponentsMgr* saved = KRUIComponentsMgr::s_mgr;
    // The manager is set aside, not destroyed. The checks until it is put back are EXPECTs, since
    // a failing ASSERT would leave the test with the pointer still null.
    KRUIComponentsMgr::s_mgr = nullptr;
    EXPECT_EQ(KRUIServer::getNumMonitors(), 0);
    EXPECT_EQ(KRUIServer::getMouseScreenPos(), KRVec2i());
    // Nothing to compare here: the call just has to return without a manager.
    KRUIServer::askRepaintAll();
    KRUIComponentsMgr::s_mgr = saved;
    EXPECT_EQ(KRUIServer::pickComponentFromScreenPos(KRVec2i(5, 5)), nullptr);
}

// Fixture for the cursor stack, which needs a Qt application and a KRApplication with its peer.
// Both the server's count and Qt's override cursors outlast a test, so TearDown() empties them.
class KRUIServerCursorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        m_savedApp = KRApplication::s_app;
        m_app = new KRApplication();
        // The peer stands for the running platform application; the shell
        // makes it at start-up.
        m_app->takeNativeObject(new KRApplication_NO());
        KRApplication::s_app = m_app;
    }
    void TearDown() override {
        // Qt's stack is emptied on its own because the cross can lie on it without being counted;
        // popping by the server's count would leave it there.
        while (QApplication::overrideCursor() != nullptr) {
            QApplication::restoreOverrideCursor();
        }
        // Has to run before the application is deleted, as the cursor functions depend on it.
        while (KRUIServer::getMouseCursorStackSize() > 0) {
            KRUIServer::popMouseCursor();
        }
        delete m_app;
        KRApplication::s_app = m_savedApp;
    }

private:
    KRApplication* m_savedApp = nullptr;
    KRApplication* m_app = nullptr;
};

TEST_F(KRUIServerCursorTest, PushesAndPopsAreCountedAndTheFirstShowsAgain) {
    // An empty stack reads as cursor id 0.
    EXPECT_EQ(KRUIServer::getMouseCursor(), 0);
    KRUIServer::pushMouseCursor(KRUIServer::s_mouseCursorId_WAITING);
    KRUIServer::pushMouseCursor(KRUIServer::s_mouseCursorId_SIZE_WE);
    EXPECT_EQ(KRUIServer::getMouseCursor(), KRUIServer::s_mouseCursorId_SIZE_WE);
    KRUIServer::popMouseCursor();
    // Two pushes and one pop leave a count of 1, with the first cursor on top again.
    EXPECT_EQ(KRUIServer::getMouseCursorStackSize(), 1);
    EXPECT_EQ(KRUIServer::getMouseCursor(), KRUIServer::s_mouseCursorId_WAITING);
    // On a stack that is not empty a change replaces the top: the count stays 1, so the single pop
    // below brings it to 0.
    KRUIServer::changeMouseCursor(KRUIServer::s_mouseCursorId_FORBIDDEN, true);
    EXPECT_EQ(KRUIServer::getMouseCursorStackSize(), 1);
    EXPECT_EQ(KRUIServer::getMouseCursor(), KRUIServer::s_mouseCursorId_FORBIDDEN);
    KRUIServer::popMouseCursor();
    EXPECT_EQ(KRUIServer::getMouseCursorStackSize(), 0);
    EXPECT_EQ(KRUIServer::getMouseCursor(), 0);
}

TEST_F(KRUIServerCursorTest, TheCrossIsPushedUncountedOnAnEmptyStackAndMadeOnce) {
    // The cross is read once per process, from the images folder of then.
    QTemporaryDir images;
    ASSERT_TRUE(images.isValid());
    // With 15 pixels a side the centre is pixel 7, with seven on either side, which is the hot
    // spot checked at the end.
    QImage cross(15, 15, QImage::Format_ARGB32);
    cross.fill(Qt::black);
    ASSERT_TRUE(cross.save(images.filePath("cursor_cross.png")));
    const KRStringW savedFolder = KRResourceServer::m_imagesFolder;
    // Must be set before the cross is first asked for, since a later change of folder would not
    // reload it.
    KRResourceServer::m_imagesFolder = krFromQString(images.path());
    KRUIServer::changeMouseCursor(KRUIServer::s_mouseCursorId_CROSS, true);
    EXPECT_EQ(KRUIServer::getMouseCursorStackSize(), 0);
    EXPECT_EQ(KRUIServer::getMouseCursor(), KRUIServer::s_mouseCursorId_CROSS);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    // Copies of a QPixmap share a cache key and a newly loaded one gets another, so equal keys
    // after the second change show that the cross was reused.
    const qint64 first = QApplication::overrideCursor()->pixmap().cacheKey();
    KRUIServer::changeMouseCursor(KRUIServer::s_mouseCursorId_CROSS, false);
    EXPECT_EQ(QApplication::overrideCursor()->pixmap().cacheKey(), first);
    // The uncounted cross stays under a later push.
    KRUIServer::pushMouseCursor(KRUIServer::s_mouseCursorId_OPEN_HAND);
    KRUIServer::popMouseCursor();
    EXPECT_EQ(KRUIServer::getMouseCursor(), KRUIServer::s_mouseCursorId_CROSS);
    EXPECT_EQ(QApplication::overrideCursor()->hotSpot(), QPoint(7, 7));
    KRResourceServer::m_imagesFolder = savedFolder;
}

TEST(KRUIServerNoApplicationTest, CursorsDoNothingWithoutTheApplicationPeer) {
    KRApplication* saved = KRApplication::s_app;
    KRApplication::s_app = nullptr;
    KRUIServer::pushMouseCursor(KRUIServer::s_mouseCursorId_BUSY);
    // The count is shared by the whole process, so the zero also relies on the cursor tests before
    // this one having emptied their stack.
    EXPECT_EQ(KRUIServer::getMouseCursorStackSize(), 0);
    EXPECT_EQ(KRUIServer::getMouseCursor(), 0);
    KRApplication::s_app = saved;
}

}  // namespace
