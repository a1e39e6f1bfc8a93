// The computer-information window: the MAC text and the clamped KiB figures
// as tables of cases, the figures this machine reports, what the window
// shows, a second opening reading afresh, and names that reach no
// preference file and no log.

#include "KRAppWindowTestEnv.h"

#include "app/KRComputerInfoWindow.h"
#include "app/KRTopWindowClass.h"
#include "framework/app/KRPrefMgr.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRTextResource.h"
#include "framework/core/KRLogServer.h"
#include "framework/core/KRSystemServer.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/ui/layouts/KRScrollArea.h"
#include "framework/ui/widgets/KRLabelLeftRight.h"
#include "framework/ui/widgets/KRTextEdit.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

class KRComputerInfoWindowTest : public KRAppWindowTest {
protected:
    void SetUp() override {
        KRAppWindowTest::SetUp();
        KRComputerInfoWindow::registerTopWindowClass();
    }
    void TearDown() override {
        KRComputerInfoWindow::forgetTopWindowClass();
        KRAppWindowTest::TearDown();
    }
    static void setOpen(bool open) {
        KRComputerInfoWindow::m_topWindowClassStatic->getWinStateParam()->setValue(open, nullptr);
    }
    static KRComputerInfoWindow* window() {
        return dynamic_cast<KRComputerInfoWindow*>(KRComputerInfoWindow::m_topWindowClassStatic->getWindow());
    }
    // "label=param-id" of every fact line, in tree order.
    static std::string factLines(const KRUIComponent* component) {
        std::string lines;
        if (auto* line = dynamic_cast<const KRLabelLeftRight*>(component)) {
            KRStringW label;
            if (line->getLeftLabelParam()) {
                line->getLeftLabelParam()->getValueAsStringW(label);
            }
            const KRParam* fact = line->getRightLabelParam();
            lines = label.toUtf8() + "=" + (fact ? fact->getId() : KRStringC());
        }
        for (int i = 0; i < component->getNumChildren(); ++i) {
            const std::string below = factLines(component->getChild(i));
            if (!below.empty()) {
                lines += (lines.empty() ? "" : " ") + below;
            }
        }
        return lines;
    }
    template <class Kind>
    static int countOf(const KRUIComponent* component) {
        int count = dynamic_cast<const Kind*>(component) ? 1 : 0;
        for (int i = 0; i < component->getNumChildren(); ++i) {
            count += countOf<Kind>(component->getChild(i));
        }
        return count;
    }
    // Every file of the folder, read whole, joined.
    std::string allFiles() const {
        std::string all;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder())) {
            if (!entry.is_regular_file()) {
                continue;
            }
            std::ifstream file(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << file.rdbuf();
            all += bytes.str();
        }
        return all;
    }
};

TEST(KRComputerInfoWindowText, MACAddressesJoinBytesAndGroups) {
    struct Case {
        std::vector<unsigned char> bytes;
        const char* text;
    };
    const Case cases[] = {
        {{}, ""},
        {{0x00, 0x1A, 0x2B, 0x03, 0x04, 0xFF}, "00-1A-2B-03-04-FF"},
        {{0x02, 0xFC, 0x00, 0x00, 0x00, 0x01}, "02-FC-00-00-00-01"},
        {{0x00, 0x1A, 0x2B, 0x03, 0x04, 0xFF, 0x0A, 0xB0, 0x0C, 0x0D, 0x0E, 0x10},
         "00-1A-2B-03-04-FF + 0A-B0-0C-0D-0E-10"},
    };
    for (const Case& c : cases) {
        KRArray<unsigned char> bytes;
        for (unsigned char byte : c.bytes) {
            bytes.push_back(byte);
        }
        EXPECT_EQ(KRComputerInfoWindow::macAddressesText(bytes), KRStringC(c.text));
    }
}

TEST(KRComputerInfoWindowText, FiguresInKiBAreClampedToAnInt) {
    const std::pair<unsigned long long, int> cases[] = {
        {0, 0},
        {1023, 0},
        {1048576, 1024},
        {2147483647ULL * 1024, INT_MAX},
        {2147483648ULL * 1024, INT_MAX},
        {140737488355328ULL, INT_MAX},
        {~0ULL, INT_MAX},
    };
    for (const auto& [bytes, kib] : cases) {
        EXPECT_EQ(KRComputerInfoWindow::kibFigure(bytes), kib) << bytes;
    }
}

TEST_F(KRComputerInfoWindowTest, TheWindowShowsThisMachinesFigures) {
    setOpen(true);
    KRComputerInfoWindow* shown = window();
    ASSERT_NE(shown, nullptr);
    const int total = shown->getTotalPhysicalMemory()->getValue();
    const int available = shown->getPhysicalMemoryAvailable()->getValue();
    EXPECT_GT(total, 0);
    EXPECT_GT(available, 0);
    EXPECT_LE(available, total);
    EXPECT_GE(shown->getTotalVirtualMem()->getValue(), total);
    EXPECT_GT(shown->getVirtualMemoryAvailable()->getValue(), 0);
    EXPECT_LE(shown->getVirtualMemoryAvailable()->getValue(), shown->getTotalVirtualMem()->getValue());
    for (KRIntParam* process : {shown->getProcessVirtualMemUsed(), shown->getProcessPhysicalMemUsed(),
                                shown->getProcessVirtualPeakMemUsed(), shown->getProcessPhysicalPeakMemUsed()}) {
        EXPECT_GT(process->getValue(), 0) << process->getId();
    }
    EXPECT_GE(shown->getProcessVirtualPeakMemUsed()->getValue(), shown->getProcessVirtualMemUsed()->getValue());
    EXPECT_GE(shown->getIdealThreadCount()->getValue(), 1);
    EXPECT_EQ(shown->getComputerName()->getValue(), KRSystemServer::getComputerName());

    // Facts are read-only text lines, each following its param; no param
    // widget lets the user change one.
    // One line per hardware address, the label on the first.
    std::string addressLines = "Hardware addresses=m_mainMACAddress";
    const std::string addresses = shown->getMainMACAddress()->getValue().c_str();
    for (size_t at = addresses.find(" + "); at != std::string::npos; at = addresses.find(" + ", at + 1)) {
        addressLines += " =m_mainMACAddress";
    }
    EXPECT_EQ(factLines(shown),
              "Total virtual memory (KiB)=m_totalVirtualMem Available virtual memory (KiB)=m_virtualMemoryAvailable "
              "Total physical memory (KiB)=m_totalPhysicalMemory "
              "Available physical memory (KiB)=m_PhysicalMemoryAvailable "
              "User Name=m_userName Computer Name=m_computerName " +
                  addressLines +
                  " Threads at once=m_idealThreadCount Virtual memory used (KiB)=m_processVirtualMemUsed "
                  "Physical memory used (KiB)=m_processPhysicalMemUsed "
                  "Peak virtual memory (KiB)=m_processVirtualPeakMemUsed "
                  "Peak physical memory (KiB)=m_processPhysicalPeakMemUsed OpenGL vendor=GL_VENDOR "
                  "OpenGL renderer=GL_RENDERER OpenGL version=GL_VERSION "
                  "Shading language version=GL_SHADING_LANGUAGE_VERSION");
    EXPECT_EQ(widgetIds(shown), "") << "no param widget";
    EXPECT_EQ(KRResourceServer::findTextRsc(KRStringC("m_totalVirtualMem"))->getText(),
              KRStringW(L"Total virtual memory (KiB)"));
    EXPECT_EQ(shown->getDebugString(), KRStringC("ComputerInfoWindow"));
    // The graphics card's lines say what the driver is, or that there is
    // none: never empty. Nothing else (no empty text box) follows them.
    for (KRStringCParam* gl :
         {shown->getGlVendor(), shown->getGlRenderer(), shown->getGlVersion(), shown->getGlShadingLanguageVersion()}) {
        EXPECT_FALSE(gl->getValue().empty()) << gl->getId();
    }
    EXPECT_EQ(countOf<KRTextEdit>(shown), 0);
}

// The user name comes from the system when the environment has none.
TEST_F(KRComputerInfoWindowTest, TheUserNameIsReadWithoutUser) {
    const KRStringW user = KRSystemServer::getUserName();
    unsetenv("USER");
    setOpen(true);
    ASSERT_NE(window(), nullptr);
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(window()->getUserName()->getValue(), KRStringW(entry->pw_name));
    setenv("USER", user.toUtf8().c_str(), 1);
}

// The groups stand in a scroll area: the window prefers their whole
// height, but a few lines of them are its least, so that it fits a small
// screen, where they scroll.
TEST_F(KRComputerInfoWindowTest, TheGroupsScrollInAWindowShorterThanThem) {
    setOpen(true);
    KRComputerInfoWindow* shown = window();
    ASSERT_NE(shown, nullptr);
    auto* view = dynamic_cast<KRScrollArea*>(shown->getChild(0));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->getContent(), nullptr);
    const int groups = view->getContent()->getKeySize(kKRKeySize_Preferred, 1);
    EXPECT_EQ(shown->getKeySize(kKRKeySize_Preferred, 1), groups + 2 * KRScrollArea::margin());
    EXPECT_LT(shown->getKeySize(kKRKeySize_Minimum, 1), 200);
    shown->setSize(KRPixSize(shown->getKeySize(kKRKeySize_Preferred, 0), groups / 2));
    shown->layout();
    view->layout();
    EXPECT_TRUE(view->showsBar());
    EXPECT_EQ(view->getContent()->getSize().height, groups);
    EXPECT_GT(view->getMaxScrollPos(), 0);
}

TEST_F(KRComputerInfoWindowTest, ASecondOpeningReadsAfreshIntoTheSameParams) {
    setOpen(true);
    const int numParams = KRParamMgr::s_mgr->getMainPool().getNumParams();
    KRCountedPtr<KRComputerInfoWindow> first(window());
    first->getComputerName()->setValue(KRStringW(L"stale"), nullptr);
    first->getProcessPhysicalMemUsed()->setValue(-5, nullptr);
    setOpen(false);
    setOpen(true);
    ASSERT_NE(window(), nullptr);
    EXPECT_NE(window(), first.get());
    EXPECT_EQ(window()->getComputerName()->getValue(), KRSystemServer::getComputerName());
    EXPECT_GT(window()->getProcessPhysicalMemUsed()->getValue(), 0);
    EXPECT_EQ(window()->getComputerName(), first->getComputerName());
    EXPECT_EQ(KRParamMgr::s_mgr->getMainPool().getNumParams(), numParams);
}

TEST_F(KRComputerInfoWindowTest, TheNamesReachNoPreferenceFileAndNoLog) {
    const std::string log = folder() + "/user-log.txt";
    KRLogServer::init();
    KRLogServer::setUserLogFile(KRStringW(log.c_str()), true, true);
    KRLogServer::enableUserLog(true);
    KRPrefMgr::initPrefMgr();

    setOpen(true);
    KRComputerInfoWindow* shown = window();
    ASSERT_NE(shown, nullptr);
    // Made preferences by someone else, they are still kept out.
    for (KRParam* named : {static_cast<KRParam*>(shown->getUserName()), static_cast<KRParam*>(shown->getComputerName()),
                           static_cast<KRParam*>(shown->getMainMACAddress())}) {
        named->addFlags(KRParam::kPreference | KRParam::kAutoSavePreference);
    }
    setOpen(false);
    setOpen(true);
    KRPrefMgr::s_prefMgr->savePreferences();
    KRPrefMgr::s_prefMgr->saveAutoSavePreferencesNow(false);
    KRLogServer::userLog("a line of the log");

    const std::string written = allFiles();
    EXPECT_NE(written.find("a line of the log"), std::string::npos);
    for (const char* id : {"m_userName", "m_computerName", "m_mainMACAddress"}) {
        EXPECT_EQ(written.find(id), std::string::npos) << id;
    }
    const std::string host = KRSystemServer::getComputerName().toUtf8();
    if (!host.empty()) {
        EXPECT_EQ(written.find(host), std::string::npos);
    }

    KRPrefMgr::releasePrefMgr();
    KRLogServer::enableUserLog(false);
    KRLogServer::uninit();
}

}  // namespace
