/*
 * Checks preference saving, timers and image loading on the desktop build, with the Qt event loop
 * turned by hand. Timer ticks and deferred saves arrive while a test spins the loop, so a test can
 * make several changes in a row and know that nothing fires in between. Something expected is
 * awaited with a condition and a wide limit; something that must not happen is given a fixed
 * stretch of loop time and then checked. Preference tests start their own application in the
 * test's folder, while the image tests leave the framework unstarted and work on small pictures
 * written by Qt.
 */
#include "KRDesktopAppTestEnv.h"
#include "framework/app/KRApplication.h"
#include "framework/app/KRImageIO.h"
#include "framework/app/KRImageResource.h"
#include "framework/app/KRPrefMgr.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRTimer.h"
#include "framework/app/KRTimer_NO.h"
#include "framework/app/MyQTimer.h"
#include "framework/core/KRDiskServer.h"
#include "framework/core/KRTimeServer.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/ui/KRMessageBox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs the event loop until done() holds or ms pass; whether it held.
bool runLoopUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds returns without handling
    // an event.
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Asked once more, so a condition met during the last pass still counts even if the time has
    // run out.
    return done();
}

void runLoopFor(int ms) {
    // A condition that stays false keeps events flowing for the whole time, unlike a sleep, which
    // would hold back the very ticks a test wants to rule out.
    runLoopUntil([] { return false; }, ms);
}

class KRPrefsDesktopTest : public KRDesktopAppTest {
protected:
    // A started application keeping its preferences in the test's folder,
    // with one auto-save preference "auto-pref".
    void start(KRApplication& app) {
        // Set before the framework starts, so that its preferences belong to the test's folder
        // from the beginning.
        app.setLocalAppDatasFolder(KRStringW(tempDir().c_str()));
        app.init_Fmk();
        KRApplication::buildParamsAndCommands_Fmk();
        KRBoolParam* param = new KRBoolParam(KRStringC("auto-pref"), false);
        // Marked before it joins the pool; the changes the tests make to it are then saved without
        // an explicit call.
        param->addFlags(KRParam::kAutoSavePreference);
        KRParamMgr::getMainPoolOfSingleton()->addParam(param);
        m_param = param;
    }
    // Asks the live preference manager, so start() must have run.
    KRStringW autoSaveFile() { return KRPrefMgr::s_prefMgr->getMainAutoSavePrefFile(); }

    // Points at the parameter of the latest start(); a second start replaces it.
    KRBoolParam* m_param = nullptr;
};

TEST_F(KRPrefsDesktopTest, ABurstOfChangesIsSavedOnceAndReadBackByTheNextRun) {
    {
        // The inner scope ends this application before the next one is created, which plays a
        // restart on the same folder.
        KRApplication app;
        start(app);
        const KRStringW file = autoSaveFile();
        ASSERT_FALSE(file.empty());
        // Ten switches bring the value back to false, and the call after the loop makes it true:
        // eleven calls without a turn of the event loop, so the deferred save cannot run in
        // between.
        for (int i = 0; i < 10; ++i) {
            m_param->switchValue(nullptr);
        }
        m_param->setValue(true, nullptr);
        EXPECT_FALSE(KRDiskServer::fileExists(file)) << "saved before the deferral";
        ASSERT_TRUE(runLoopUntil([&] { return KRDiskServer::fileExists(file); }, 5000));
        EXPECT_FALSE(KRPrefMgr::s_prefMgr->isAutoSavePending());

        // The burst gave one save: taken away, the file does not come back.
        std::remove(file.toUtf8().c_str());
        // Gives a second save, had the burst queued one, time to show up.
        runLoopFor(800);
        EXPECT_FALSE(KRDiskServer::fileExists(file));

        // A later change starts the timer again.
        m_param->setValue(false, nullptr);
        // Ends on true, the opposite of the starting value, so that the next run can tell a value
        // read back from an untouched one.
        m_param->setValue(true, nullptr);
        EXPECT_TRUE(runLoopUntil([&] { return KRDiskServer::fileExists(file); }, 5000));
    }
    KRApplication next;
    start(next);
    // Starting the framework does not read the file by itself; the value changes with the explicit
    // load that follows.
    EXPECT_FALSE(m_param->getValue());
    KRPrefMgr::s_prefMgr->loadAutoSavePreferences();
    EXPECT_TRUE(m_param->getValue());
}

TEST_F(KRPrefsDesktopTest, TheFrameworkPreferencesCarryTheirDisplayTexts) {
    KRApplication app;
    start(app);
    const struct {
        const char* id;
        const char* text;
    } cases[] = {{"log-rsc-auto-gen", "Log Rsc Auto Gen"},
                 {"log-cmd-creation", "Log Command Creation"},
                 {"log-cmd-deletion", "Log Command Deletion"}};
    for (const auto& c : cases) {
        const KRTextResource* text = KRResourceServer::findTextRsc(KRStringC(c.id));
        ASSERT_NE(text, nullptr) << c.id;
        EXPECT_EQ(text->getText().toUtf8(), c.text);
    }
}

// A timer that ends its own life in its tick.
class SelfDeletingTimer : public KRTimer {
public:
    // The counter belongs to the test, because the timer no longer exists when the count is
    // checked.
    explicit SelfDeletingTimer(int& ticks) : m_ticks(ticks) {}
    void onNotify(KRNotifyTimerEvent&) override {
        ++m_ticks;
        // The object has to come from new, and no member may be used after this, which is why the
        // count goes up first.
        delete this;
    }

private:
    int& m_ticks;
};

class CountingTimer : public KRTimer {
public:
    void onNotify(KRNotifyTimerEvent& event) override {
        ++ticks;
        stamps.push_back(event.getTimeStamp());
    }
    int ticks = 0;
    std::vector<long long> stamps;
};

TEST_F(KRPrefsDesktopTest, TimersTickFromTheEventLoopAndMayDeleteThemselves) {
    CountingTimer repeating;
    repeating.setInterval(10);
    EXPECT_TRUE(repeating.startTimer());
    EXPECT_TRUE(repeating.isRunning());
    // Asks for at least three ticks, since one pass of the loop may deliver more than one.
    EXPECT_TRUE(runLoopUntil([&] { return repeating.ticks >= 3; }, 5000));
    repeating.stopTimer();
    EXPECT_FALSE(repeating.isRunning());
    // Taken after the stop: the 50 ms that follow would fit five more intervals of 10 ms, and the
    // count must not move.
    const int ticks = repeating.ticks;
    runLoopFor(50);
    EXPECT_EQ(repeating.ticks, ticks);

    int selfTicks = 0;
    // The pointer dangles once the tick has run, so below this block the test looks at selfTicks
    // alone.
    auto* once = new SelfDeletingTimer(selfTicks);
    once->setInterval(5);
    once->setOneShot(true);
    once->startTimer();
    EXPECT_TRUE(runLoopUntil([&] { return selfTicks == 1; }, 5000));
    runLoopFor(30);
    EXPECT_EQ(selfTicks, 1);
}

// A timer that stops itself in its first tick.
class SelfStoppingTimer : public KRTimer {
public:
    // Stops the timer from inside its own notification, but the object lives on and can be asked
    // for its state afterwards.
    void onNotify(KRNotifyTimerEvent&) override {
        ++ticks;
        stopTimer();
    }
    int ticks = 0;
};

// Needs a timer whose native object is a KRTimer_NO, as the cast result is dereferenced unchecked.
// It works before the first start as well.
KRTimer_NO& timerPeer(KRTimer& timer) { return *dynamic_cast<KRTimer_NO*>(timer.getNativeObject()); }

TEST_F(KRPrefsDesktopTest, AOneShotTimerTicksOnceAndKeepsItsPlatformTimer) {
    EXPECT_STREQ(KRTimer_NO::getClassTypeStatic()->getName(), "KRTimer_NO_Qt");
    CountingTimer once;
    once.setInterval(20);
    once.setOneShot(true);
    // Read from the application clock before the start and again after the tick, so the tick's
    // stamp must lie between the two.
    const long long before = KRTimeServer::getAppTimeInMS();
    EXPECT_TRUE(once.startTimer());
    // Kept to compare identity later: a one-shot timer that has run out still holds this object,
    // and the next start uses it again.
    MyQTimer* platform = timerPeer(once).getQtTimer();
    ASSERT_NE(platform, nullptr);
    EXPECT_TRUE(platform->isSingleShot());
    EXPECT_EQ(platform->interval(), 20);
    EXPECT_TRUE(runLoopUntil([&] { return once.ticks == 1; }, 5000));
    const long long after = KRTimeServer::getAppTimeInMS();
    // Three times the interval of 20 ms, enough for a wrongly repeating timer to tick again.
    runLoopFor(60);
    EXPECT_EQ(once.ticks, 1);
    EXPECT_FALSE(once.isRunning());
    EXPECT_EQ(timerPeer(once).getQtTimer(), platform);
    ASSERT_EQ(once.stamps.size(), 1u);
    EXPECT_GE(once.stamps[0], before);
    EXPECT_LE(once.stamps[0], after);

    // Started again: the same platform timer.
    EXPECT_TRUE(once.startTimer());
    EXPECT_EQ(timerPeer(once).getQtTimer(), platform);
    EXPECT_TRUE(runLoopUntil([&] { return once.ticks == 2; }, 5000));
}

TEST_F(KRPrefsDesktopTest, StoppingRightAfterTheStartStopsEveryTick) {
    CountingTimer timer;
    // There is nothing to stop before the first start, and the peer says so with false.
    EXPECT_FALSE(timerPeer(timer).onStopTimer());
    timer.setInterval(5);
    EXPECT_TRUE(timer.startTimer());
    // Stopped through the peer, not through stopTimer(). This drops the Qt timer, whereas running
    // out as a one-shot keeps it, and the timer reports that it is no longer running.
    EXPECT_TRUE(timerPeer(timer).onStopTimer());
    EXPECT_EQ(timerPeer(timer).getQtTimer(), nullptr);
    EXPECT_FALSE(timer.isRunning());
    EXPECT_FALSE(timerPeer(timer).onStopTimer());
    // Eight intervals of 5 ms, so a tick left over from the start would be seen.
    runLoopFor(40);
    EXPECT_EQ(timer.ticks, 0);
}

TEST_F(KRPrefsDesktopTest, ATimerStoppedOrDeletedInItsTickIsLetGoSafely) {
    // Not set to one-shot, so the single tick is owed to the stop made inside the notification.
    SelfStoppingTimer stopping;
    stopping.setInterval(5);
    stopping.startTimer();
    EXPECT_TRUE(runLoopUntil([&] { return stopping.ticks == 1; }, 5000));
    runLoopFor(30);
    EXPECT_EQ(stopping.ticks, 1);
    EXPECT_FALSE(stopping.isRunning());

    // Repeating, deleted in its first tick: no second tick, nothing touched
    // after the deletion (the sanitizer build checks).
    int selfTicks = 0;
    auto* repeating = new SelfDeletingTimer(selfTicks);
    repeating->setInterval(5);
    repeating->startTimer();
    EXPECT_TRUE(runLoopUntil([&] { return selfTicks == 1; }, 5000));
    runLoopFor(30);
    EXPECT_EQ(selfTicks, 1);
}

class KRImagesDesktopTest : public KRDesktopAppTest {
protected:
    void SetUp() override {
        KRDesktopAppTest::SetUp();
        // The folder is a static setting shared by the whole process, so the old value is kept for
        // TearDown.
        m_savedImagesFolder = KRResourceServer::m_imagesFolderWFS;
        KRResourceServer::m_imagesFolderWFS = KRStringW((tempDir() + "/").c_str());
        // The boxes are collected as "title: text", which lets a test check both that none came up
        // and what one said.
        m_previousShower = KRMessageBox::setShower([this](const KRMessageBox::Request& request) {
            m_boxes.push_back(request.title.toUtf8() + ": " + request.text.toUtf8());
            return 0;
        });
        // One opaque red and one half-transparent blue pixel: a swap of channels or a lost alpha
        // would change the bytes. The .xyz copy holds PNG data under an ending that names no known
        // type.
        QImage picture(2, 1, QImage::Format_RGBA8888);
        picture.setPixelColor(0, 0, QColor(255, 0, 0, 255));
        picture.setPixelColor(1, 0, QColor(0, 0, 255, 128));
        picture.save(QString::fromStdString(tempPath("two.png")), "PNG");
        picture.save(QString::fromStdString(tempPath("two.xyz")), "PNG");
        picture.save(QString::fromStdString(tempPath("two.jpg")), "JPEG");
    }
    void TearDown() override {
        // The lambda holds this fixture's address, so it must be gone before the fixture is.
        KRMessageBox::setShower(m_previousShower);
        KRResourceServer::releaseAllImgRsc();
        KRResourceServer::m_imagesFolderWFS = m_savedImagesFolder;
        KRDesktopAppTest::TearDown();
    }
    KRStringW path(const char* name) const { return KRStringW(tempPath(name).c_str()); }

    KRStringW m_savedImagesFolder;
    KRMessageBox::Shower m_previousShower;
    std::vector<std::string> m_boxes;
};

TEST_F(KRImagesDesktopTest, APngResourceIsReadIntoRgbaPixelsAndRegistered) {
    KRImageResource* resource = KRResourceServer::loadAndAddImageRsc_PNG(KRStringC("two"), KRStringW("two.png"));
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(KRResourceServer::findImageRsc(KRStringC("two")), resource);
    const KRImage& image = resource->getImage();
    ASSERT_EQ(image.getWidth(), 2);
    ASSERT_EQ(image.getHeight(), 1);
    ASSERT_EQ(image.getPacking(), KRImagePacking_RGBA);
    const unsigned char* p = image.getPixels();
    // Two pixels of four bytes each. PNG loses nothing, so the values must match exactly; with red
    // and blue swapped the row would begin 0, 0, 255.
    EXPECT_EQ(std::vector<int>(p, p + 8), (std::vector<int>{255, 0, 0, 255, 0, 0, 255, 128}));
    EXPECT_TRUE(m_boxes.empty()) << "a PNG needs no decoder plug-in";

    EXPECT_EQ(KRResourceServer::loadAndAddImageRsc_PNG(KRStringC("gone"), KRStringW("missing.png")), nullptr);
    // A failed load must not leave an entry behind under its id.
    EXPECT_EQ(KRResourceServer::findImageRsc(KRStringC("gone")), nullptr);
}

TEST_F(KRImagesDesktopTest, TheTypeComesFromTheExtensionAndDecodersComeFromQtsOwnFolder) {
    KRImage image;
    // A PNG under an unknown ending is not even read.
    EXPECT_FALSE(KRImageIO::loadImage(path("two.xyz"), image, KRImageFileType_Unknown));
    // The refused load left the image empty, so the width of 2 below has to come from the second
    // call.
    EXPECT_EQ(image.getWidth(), 0);
    // Given the type, the content decides the format.
    EXPECT_TRUE(KRImageIO::loadImage(path("two.xyz"), image, KRImageFileType_PNG));
    EXPECT_EQ(image.getWidth(), 2);

    // Qt's installed JPEG decoder loads without a warning.
    KRImage jpeg;
    EXPECT_TRUE(KRImageIO::loadImage(path("two.jpg"), jpeg, KRImageFileType_Unknown));
    // Just the size is compared, as JPEG does not keep exact pixel values.
    EXPECT_EQ(jpeg.getWidth(), 2);
    EXPECT_TRUE(m_boxes.empty());

    // A decoder that is not installed warns at each use; the load itself
    // still runs (this file is a PNG and decodes).
    bool loaded = true;
    // `loaded` starts as true, so finding it false afterwards shows that the call sets it on
    // failure too.
    EXPECT_FALSE(KRApplication::genericNeedPluginLoaded(KRStringW("imageformats/qnone"), loaded));
    EXPECT_FALSE(loaded);
    // A path that climbs out of the plug-in folder is refused in the same way and adds the second
    // box.
    EXPECT_FALSE(KRApplication::genericNeedPluginLoaded(KRStringW("../../../tmp/qjpeg"), loaded));
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[0], "Warning: Cannot load imageformats/qnone plugin");
}

}  // namespace
