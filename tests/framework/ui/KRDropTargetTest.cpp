// Drops from outside the program: the dropped-file list keeps local files
// only, drag moves and drops reach the right drop target with the right
// answer, and the defaults refuse everything.

#include "KRUITestEnv.h"

#include "framework/app/KRApplication.h"
#include "framework/native/Qt/KRUIComponent_NO.h"
#include "framework/ui/KRCurrentDropInfo.h"
#include "framework/ui/KRDropTargetHandler.h"

#include <QCoreApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <memory>
#include <vector>

// A component that accepts drops with a chosen answer and notes what it saw
// while its operation ran.
class KRTestDropTarget : public KRUIComponent, public KRDropTargetHandler {
    KR_TYPED_DECLARE();

    // The same answer serves both drag moves and drops, so a test that changes m_answer after
    // set-up changes what both handlers return.
    explicit KRTestDropTarget(int answer) : m_answer(answer) {}

    // Notes the current drop component while the peer's call is still running, because the peer
    // has reset that static to null by the time the test can look. The counter lets a test tell
    // whether this target was asked at all.
    int onDragOver() override {
        m_seenComponent = KRCurrentDropInfo::m_curDropUIComponent;
        ++m_dragOvers;
        return m_answer;
    }
    // Only whether an event was present is kept, not its pointer: the tests' events are stack
    // objects that a stored pointer could outlive. The file list is saved here so that the test
    // checks what the handler itself could see.
    int onDrop() override {
        m_seenComponent = KRCurrentDropInfo::m_curDropUIComponent;
        m_sawDropEvent = KRCurrentDropInfo::m_curDropEvent != nullptr;
        m_droppedFiles = KRCurrentDropInfo::m_fileList;
        return m_answer;
    }

    int m_answer;
    int m_dragOvers = 0;
    KRUIComponent* m_seenComponent = nullptr;
    bool m_sawDropEvent = false;
    KRArray<KRStringW> m_droppedFiles;
};

KR_TYPED_DEFINE_ABSTRACT(KRTestDropTarget, KRUIComponent, KRDropTargetHandler);

// The default answers, which ask the application.
class KRDefaultDropTarget : public KRUIComponent, public KRDropTargetHandler {
    KR_TYPED_DECLARE();
};

KR_TYPED_DEFINE_ABSTRACT(KRDefaultDropTarget, KRUIComponent, KRDropTargetHandler);

namespace {

// The caller must keep the result alive as long as any event built on it, since Qt's drag and drop
// events store the bare pointer and don't own the data.
std::unique_ptr<QMimeData> urls(const QStringList& texts) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> list;
    for (const QString& text : texts) {
        list.push_back(QUrl(text));
    }
    data->setUrls(list);
    return data;
}

// Puts the shared list into a std::vector, so that a whole list can be compared with an expected
// one in a single EXPECT_EQ.
std::vector<KRStringW> fileList() {
    return std::vector<KRStringW>(KRCurrentDropInfo::m_fileList.begin(), KRCurrentDropInfo::m_fileList.end());
}

TEST(KRDropTargetTest, OnlyLocalFilesAreListedInTheDraggedOrder) {
    ensureQtApplication();
    struct Case {
        const char* name;
        QStringList urls;
        std::vector<KRStringW> files;
    };
    // The drive letter rule turns on the third character of the path: "/C:/meshes/x.obj" has its
    // colon at index 2 and loses the slash, "/ab:c" has it at index 3 and keeps the slash, and
    // "/a" has no index 2 at all. The first case also shows that %20 is decoded to a space.
    const Case cases[] = {
        {"one local file", {"file:///tmp/a%20b.obj"}, {KRStringW(L"/tmp/a b.obj")}},
        {"two local files",
         {"file:///tmp/z.obj", "file:///tmp/a.fbx"},
         {KRStringW(L"/tmp/z.obj"), KRStringW(L"/tmp/a.fbx")}},
        {"an http URL names no file", {"http://example.com/etc/passwd"}, {}},
        {"remote among local", {"http://example.com/x.obj", "file:///tmp/y.obj"}, {KRStringW(L"/tmp/y.obj")}},
        {"a slash before a drive letter goes", {"file:///C:/meshes/x.obj"}, {KRStringW(L"C:/meshes/x.obj")}},
        {"a short path stays", {"file:///a"}, {KRStringW(L"/a")}},
        {"no colon third stays", {"file:///ab:c"}, {KRStringW(L"/ab:c")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The temporary mime data lives until the end of this statement, so the bare pointer is
        // valid for the whole call but not after it.
        KRUIComponent_NO::fillCurrentDropInfo(urls(c.urls).get(), 2);
        EXPECT_EQ(fileList(), c.files);
    }
    // The last case left "/ab:c" in the shared list, so finding it empty below shows that data
    // without URLs clears the old entries.
    QMimeData text;
    text.setText("no urls");
    KRUIComponent_NO::fillCurrentDropInfo(&text, 0);
    EXPECT_TRUE(KRCurrentDropInfo::m_fileList.empty());
}

class KRDropPeerTest : public ::testing::Test {
protected:
    // The child widget covers x and y from 100 to 149 of the 200 by 200 window. Hence (10, 10) is
    // over the outer target alone, and (110, 110) is over the inner one's widget. The two answers
    // differ, so the resulting action tells which target replied.
    void SetUp() override {
        ensureQtApplication();
        m_outer = new KRTestDropTarget(KRDropTargetHandler::kDropMove);
        m_inner = new KRTestDropTarget(KRDropTargetHandler::kDropLink);
        m_outer->addChild(m_inner, -1);
        m_outerPeer = new KRUIComponent_NO(m_outer.get());
        m_outer->takeNativeObject(m_outerPeer);
        auto* innerPeer = new KRUIComponent_NO(m_inner.get());
        m_inner->takeNativeObject(innerPeer);

        m_window = new QWidget();
        m_window->resize(200, 200);
        m_childWindow = new QWidget(m_window);
        m_childWindow->setGeometry(100, 100, 50, 50);
        m_outerPeer->setQtWidget_(m_window);
        innerPeer->setQtWidget_(m_childWindow);
    }
    void TearDown() override {
        // The fixture's references go first, then deferred deletions are delivered by hand,
        // because no event loop runs here to carry out a deleteLater.
        m_inner = nullptr;
        m_outer = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // All three actions are offered, so whichever answer a target gives is a possible one. Shift
    // is held, which the modifier check expects as 0x1.
    QDragMoveEvent moveAt(const QMimeData* data, QPoint pos) {
        return QDragMoveEvent(pos, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, data, Qt::LeftButton,
                              Qt::ShiftModifier);
    }

    // The counted pointers keep the components alive. The peers were handed over with
    // takeNativeObject, so the bare m_outerPeer is only for calling and is not deleted by the
    // fixture.
    KRCountedPtr<KRTestDropTarget> m_outer;
    KRCountedPtr<KRTestDropTarget> m_inner;
    KRUIComponent_NO* m_outerPeer = nullptr;
    QWidget* m_window = nullptr;
    QWidget* m_childWindow = nullptr;
};

TEST_F(KRDropPeerTest, ADragMoveIsAnsweredByTheTargetUnderTheMouse) {
    const auto data = urls({"file:///tmp/one.obj", "file:///tmp/two.obj"});
    QDragMoveEvent overOuter = moveAt(data.get(), QPoint(10, 10));
    m_outerPeer->ProcessDragMoveEvent(&overOuter);
    EXPECT_TRUE(overOuter.isAccepted());
    EXPECT_EQ(overOuter.dropAction(), Qt::MoveAction);
    EXPECT_EQ(KRCurrentDropInfo::m_curDropEffect, KRDropTargetHandler::kDropMove);
    EXPECT_EQ(int(KRCurrentDropInfo::m_modifiers), 0x1);
    EXPECT_EQ(fileList(), (std::vector<KRStringW>{KRStringW(L"/tmp/one.obj"), KRStringW(L"/tmp/two.obj")}));
    EXPECT_EQ(m_outer->m_seenComponent, m_outer.get());

    // The child window takes drops only when it says so.
    QDragMoveEvent overRefusingChild = moveAt(data.get(), QPoint(110, 110));
    m_outerPeer->ProcessDragMoveEvent(&overRefusingChild);
    // A QWidget does not accept drops by default, so the inner target is passed over until
    // setAcceptDrops is called.
    EXPECT_EQ(m_inner->m_dragOvers, 0);
    m_childWindow->setAcceptDrops(true);
    QDragMoveEvent overChild = moveAt(data.get(), QPoint(110, 110));
    m_outerPeer->ProcessDragMoveEvent(&overChild);
    EXPECT_EQ(m_inner->m_dragOvers, 1);
    EXPECT_EQ(overChild.dropAction(), Qt::LinkAction);
    // The current component is that of the peer that received the event, not of the target that
    // answered: the inner target ran, yet it saw the outer component.
    EXPECT_EQ(m_inner->m_seenComponent, m_outer.get());
    EXPECT_EQ(KRCurrentDropInfo::m_curDropUIComponent, nullptr);
}

TEST_F(KRDropPeerTest, ARefusalLeavesTheEventRefused) {
    m_outer->m_answer = KRDropTargetHandler::kDropNone;
    const auto data = urls({"file:///tmp/one.obj"});
    QDragMoveEvent move = moveAt(data.get(), QPoint(10, 10));
    m_outerPeer->ProcessDragMoveEvent(&move);
    EXPECT_FALSE(move.isAccepted());
    EXPECT_EQ(KRCurrentDropInfo::m_curDropEffect, KRDropTargetHandler::kDropNone);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    m_outerPeer->ProcessDropEvent(&drop);
    EXPECT_FALSE(drop.isAccepted());
}

TEST_F(KRDropPeerTest, ADropHandsTheFilesAndTheEventOnlyWhileTheHandlerRuns) {
    const auto data = urls({"file:///tmp/one.obj", "https://example.com/two.obj"});
    // The point is over the child widget, but that widget has not been set to accept drops, so the
    // outer target gets the drop. Of the two URLs only the local one should reach the handler.
    QDropEvent drop(QPointF(110, 110), Qt::CopyAction, data.get(), Qt::LeftButton,
                    Qt::ControlModifier | Qt::AltModifier);
    m_outerPeer->ProcessDropEvent(&drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_TRUE(m_outer->m_sawDropEvent);
    EXPECT_EQ(m_outer->m_seenComponent, m_outer.get());
    ASSERT_EQ(m_outer->m_droppedFiles.size(), 1);
    EXPECT_EQ(m_outer->m_droppedFiles[0], KRStringW(L"/tmp/one.obj"));
    // Control counts as 0x2 and Alt as 0x4, so together they give 6. Unlike the event and
    // component pointers, the modifiers stay readable after the handler returns.
    EXPECT_EQ(int(KRCurrentDropInfo::m_modifiers), 0x2 | 0x4);
    EXPECT_EQ(KRCurrentDropInfo::m_curDropEvent, nullptr);
    EXPECT_EQ(KRCurrentDropInfo::m_curDropUIComponent, nullptr);
}

TEST(KRDropDefaultsTest, TheDefaultHandlerRefusesAndAPlainComponentIgnoresDrags) {
    ensureQtApplication();
    KRApplication app;
    KRApplication* saved = KRApplication::s_app;
    // The default answers go through the static application pointer, so one is installed for these
    // calls. It is put back before the local object goes out of scope.
    KRApplication::s_app = &app;
    KRCountedPtr<KRDefaultDropTarget> target = new KRDefaultDropTarget();
    EXPECT_EQ(target->getUIComponent(), target.get());
    // Entering is answered with a copy even by default; the refusal comes from the drag-over and
    // drop answers.
    EXPECT_EQ(target->onDragEnter(), KRDropTargetHandler::kDropCopy);
    EXPECT_EQ(target->onDragOver(), KRDropTargetHandler::kDropNone);
    EXPECT_EQ(target->onDrop(), KRDropTargetHandler::kDropNone);
    KRApplication::s_app = saved;

    KRCountedPtr<KRUIComponent> plain = new KRUIComponent();
    KRUIComponent_NO peer(plain.get());
    // A marker value set beforehand: if it is still 7 after the move, the peer left the shared
    // effect alone, whereas a refusing target would have set kDropNone.
    KRCurrentDropInfo::m_curDropEffect = 7;
    const auto data = urls({"file:///tmp/one.obj"});
    QDragMoveEvent move(QPoint(1, 1), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    peer.ProcessDragMoveEvent(&move);
    EXPECT_FALSE(move.isAccepted());
    EXPECT_EQ(KRCurrentDropInfo::m_curDropEffect, 7);
    // The effect is static and outlives this test, so the marker is removed for whatever runs
    // next.
    KRCurrentDropInfo::m_curDropEffect = KRDropTargetHandler::kDropNone;
}

}  // namespace
