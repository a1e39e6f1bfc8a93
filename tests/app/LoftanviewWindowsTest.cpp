// The program's top windows as a user meets them, on the display-less
// platform: every window of the "Windows" menu opens titled (its frame, the
// platform window, by the same text), cascaded, at a size that shows all of
// its content, with a minimum size at which nothing is clipped either; the
// windows open at quit open again at the next start, where they were.

#include "KRUITestEnv.h"
#include "LoftanTestEnv.h"
#include "LoftanviewTestRun.h"
#include "app/KRTopWindowClass.h"
#include "app/KRTopWindowMgr.h"
#include "app/LoftanviewApp.h"
#include "framework/app/KRCommand.h"
#include "framework/app/KRTextResource.h"
#include "framework/params/KRBoolParam.h"
#include "framework/ui/KRUIComponentsMgr.h"
#include "framework/ui/KRUIServer.h"
#include "framework/ui/layouts/KRFloatingFrame.h"
#include "framework/ui/layouts/KRScrollArea.h"
#include "framework/ui/layouts/KRTopWindow.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>

namespace {

// A visible component that sticks out of its parent, described by the
// path of debug texts (class names where a component has none) that leads
// to it; empty when none does. A scroll area's content is as high as it
// wants (the area scrolls it) but no wider than the view.
std::string firstClipped(const KRUIComponent& parent, const std::string& path) {
    const auto* scrolled = dynamic_cast<const KRScrollArea*>(&parent);
    for (int i = 0; i < parent.getNumChildren(); ++i) {
        const KRUIComponent* child = parent.getChild(i);
        if (!child || !child->isVisible()) {
            continue;
        }
        const std::string name =
            child->getDebugString().empty() ? child->getClassType()->getName() : child->getDebugString().c_str();
        const std::string here = path + "/" + name;
        const KRVec2i& p = child->getPosition();
        const KRPixSize& s = child->getSize();
        const KRPixSize room = scrolled
                                   ? KRPixSize(scrolled->getViewSize().width,
                                               std::max(scrolled->getViewSize().height, scrolled->getContentHeight()))
                                   : parent.getSize();
        if (p.x < 0 || p.y < 0 || p.x + s.width > room.width || p.y + s.height > room.height) {
            return here + " at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") " + std::to_string(s.width) +
                   "x" + std::to_string(s.height) + " in " + std::to_string(room.width) + "x" +
                   std::to_string(room.height);
        }
        const std::string below = firstClipped(*child, here);
        if (!below.empty()) {
            return below;
        }
    }
    return std::string();
}

std::string titleOf(const KRFrame& frame) {
    const KRTextResource* title = frame.getTitle();
    return title ? title->getText().toUtf8().c_str() : "";
}

struct Opened {
    std::string title;
    KRVec2i pos;
    KRPixSize size;
};

class LoftanviewWindowsTest : public LoftanTempEnvTest {
protected:
    // One run of the program; `during` runs in its event loop, then the
    // run quits through the "quit" command.
    int run(const std::function<void()>& during) {
        ensureQtApplication();
        return runLoftanviewOnce("Windows", during, m_timedOut);
    }

    // The open top windows' frames by title.
    static std::map<std::string, Opened> openWindows() {
        std::map<std::string, Opened> open;
        KRUIComponent* root = KRUIComponentsMgr::s_mgr->getRootComponent();
        for (int i = 0; i < root->getNumChildren(); ++i) {
            auto* frame = dynamic_cast<KRFloatingFrame*>(root->getChild(i));
            if (frame && KRTopWindowMgr::getTopWindowUnder(frame)) {
                open[titleOf(*frame)] = Opened{titleOf(*frame), frame->getPosition(), frame->getSize()};
            }
        }
        return open;
    }

    static void settle() {
        processUntil([] { return false; }, 100);
        KRUIComponentsMgr::s_mgr->validateAllLayouts(false);
    }

    bool m_timedOut = false;
};

TEST_F(LoftanviewWindowsTest, EveryWindowOpensTitledShowingAllItsContentAndComesBackAtTheNextStart) {
    std::map<std::string, Opened> first;
    const int status = run([&first] {
        int opened = 0;
        KRVec2i previous(-1, -1);
        for (KRTopWindowClass* record : KRTopWindowMgr::getMgr()->getTopWindowClasses()) {
            KRBoolParam* state = record->getWinStateParam();
            if (state) {
                state->setValue(true, nullptr);
            } else if (record->getCreateWindowCmd()) {
                record->getCreateWindowCmd()->execute();
            }
            settle();
            KRFrame* frame = KRFrame::findFrontFloatingFrame(nullptr);
            ASSERT_NE(frame, nullptr);
            KRTopWindow* window = KRTopWindowMgr::getTopWindowUnder(frame);
            ASSERT_NE(window, nullptr);
            ++opened;
            const std::string title = titleOf(*frame);
            SCOPED_TRACE(title);
            // Titled, and its frame (the platform window) by the same text.
            EXPECT_FALSE(title.empty());
            EXPECT_EQ(frame->getTitle(), window->getTitle());
            // Cascaded from the one before.
            EXPECT_NE(frame->getPosition(), previous);
            previous = frame->getPosition();
            // At its opening size nothing is clipped, and it is no smaller
            // than its minimum.
            const KRPixSize minimum = frame->getKeySize(kKRKeySize_Minimum);
            EXPECT_GE(frame->getSize().width, minimum.width);
            EXPECT_GE(frame->getSize().height, minimum.height);
            EXPECT_EQ(firstClipped(*frame, ""), "");
            // Nor at its minimum size.
            const KRPixSize opening = frame->getSize();
            frame->setSize(minimum);
            settle();
            EXPECT_EQ(firstClipped(*frame, ""), "") << "at the minimum " << minimum.width << "x" << minimum.height;
            frame->setSize(opening);
            settle();
        }
        EXPECT_EQ(opened, 8);
        // Moved where the user wants them, on the screen (a window does not
        // come back partly off it).
        const KRPixSize screen = KRUIServer::getVirtualScreenSize();
        int x = 0;
        KRUIComponent* root = KRUIComponentsMgr::s_mgr->getRootComponent();
        for (int i = 0; i < root->getNumChildren(); ++i) {
            auto* frame = dynamic_cast<KRFloatingFrame*>(root->getChild(i));
            if (!frame || !KRTopWindowMgr::getTopWindowUnder(frame)) {
                continue;
            }
            x += 10;
            const KRPixSize size = frame->getSize();
            frame->setPosition(
                KRVec2i(std::min(x, screen.width - size.width), std::min(20 + 2 * x, screen.height - size.height)));
        }
        first = openWindows();
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(m_timedOut);
    ASSERT_EQ(first.size(), 8u);

    // The next start: the windows open at quit are back where they were,
    // as big; the script console, a text that was never saved, is not.
    std::map<std::string, Opened> second;
    EXPECT_EQ(run([&second] { second = openWindows(); }), 0);
    EXPECT_EQ(second.size(), 7u);
    for (const auto& [title, was] : first) {
        SCOPED_TRACE(title);
        const auto again = second.find(title);
        if (title == "Script Console") {
            EXPECT_EQ(again, second.end());
            continue;
        }
        ASSERT_NE(again, second.end());
        EXPECT_EQ(again->second.pos, was.pos);
        EXPECT_EQ(again->second.size, was.size);
    }
}

}  // namespace
