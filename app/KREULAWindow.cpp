#include "app/KREULAWindow.h"

#include "app/KRDefaultTexts.h"
#include "app/KRTopWindowClass.h"
#include "app/KRTopWindowMgr.h"
#include "app/LoftanviewApp.h"
#include "framework/app/KRApplication.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/app/KRFourCharCode.h"
#include "framework/app/KROnAppInitStepEvent.h"
#include "framework/app/KRPrefMgr.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRTextResource.h"
#include "framework/core/KRDiskServer.h"
#include "framework/params/KRBoolParam.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/ui/KRTopWindowEvent.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/KRUIComponentsMgr.h"
#include "framework/ui/layouts/KRFlowFlowLayout.h"
#include "framework/ui/layouts/KRFrame.h"
#include "framework/ui/widgets/KRTextEdit.h"

KR_TYPED_DEFINE(KREULAWindow, KRUIComponent, KRDropTargetHandler, KRTopWindow);

KRStringW KREULAWindow::m_licenseAgreementFilePath;
KRTopWindowClass* KREULAWindow::m_topWindowClassStatic = nullptr;

namespace {

constexpr int kCloseRequest = 11;
constexpr int kCloseButton = 1;
const char* const kAgreedId = "EULA-agreed";

bool registerStartUpSteps() {
    KRApplication::addStaticInitFunc(&KREULAWindow::initEULACmdsAndParams, kKRAppInitStepBuildParamsAndCommands,
                                     kKRAppInitAfterStep);
    KRApplication::addStaticInitFunc(&KREULAWindow::initEULATopWindow, kKRAppInitStepBuildTopWindowClasses,
                                     kKRAppInitAfterStep);
    return true;
}

[[maybe_unused]] const bool s_registered = registerStartUpSteps();

bool isTessaro() { return KRApplication::s_app && KRApplication::s_app->getAppInternalId() == krFourCharCode("lfac"); }

// Through the registry: the commands outlive the record at the program's
// end, when the records are removed first.
KRTopWindowClass* eulaClass() {
    return KRTopWindowMgr::getMgr()->findTopWindowClass(*KREULAWindow::getClassTypeStatic());
}

KRBoolParam* agreedParam() {
    KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    return pool ? pool->findBoolParam(KRStringC(kAgreedId)) : nullptr;
}

// The version the program was started as ("-prodVer"), which the user
// agrees to; the application's own numbers without one.
KRStringC productVersion() {
    if (!LoftanviewApp::s_productVersionStr.empty()) {
        return LoftanviewApp::s_productVersionStr;
    }
    KRStringC numbers;
    numbers.printf("%d.%d", KRApplication::s_app->getProductMajorVersion(),
                   KRApplication::s_app->getProductMinorVersion());
    return numbers;
}

}  // namespace

KREULAWindow::KREULAWindow() { setTopWindowFlags(getTopWindowFlags() & ~kFlagCustomizable); }

void KREULAWindow::buildParamsAndCommands() {
    if (KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton()) {
        KRBoolParam* agreed = pool->createBoolParam(nullptr, KRStringC(kAgreedId), KRStringC(kAgreedId), true);
        agreed->setDefaultValue(false, true);
        agreed->addFlags(KRParam::kPreference | KRParam::kAutoSavePreference);
    }
    // The user's agreement is no setting: resetting the preferences must not
    // ask for it again.
    if (KRPrefMgr::s_prefMgr) {
        KRPrefMgr::s_prefMgr->keepOnReset(KRStringC(kAgreedId));
    }
    KRResourceServer::addTextRsc_PRIVATE("EULA-disagree", "I disagree!");
    if (KRCommandMgr::s_mgr) {
        KRCommandMgr::s_mgr->createCommand(&cmdsEULA, KRStringC("EULA-disagree"), KRStringC("EULA-disagree"));
    }
    KRResourceServer::addTextRsc_PRIVATE("EULA-agree", "I agree!");
    if (KRCommandMgr::s_mgr) {
        KRCommandMgr::s_mgr->createCommand(&cmdsEULA, KRStringC("EULA-agree"), KRStringC("EULA-agree"));
    }
}

void KREULAWindow::initEULACmdsAndParams() { buildParamsAndCommands(); }

void KREULAWindow::initEULATopWindow() {
    KRDefaultTexts::ensure({{"KREULAWindow", "License Agreement"}, {"KREULAWindow-title", "License Agreement"}});
    m_topWindowClassStatic = buildTopWindowClassForSingleton(*getClassTypeStatic(), KRStringC("KREULAWindow"));
}

void KREULAWindow::buildContent() {
    KRCommandMgr* commands = KRCommandMgr::s_mgr;
    KRCommand* disagree = commands ? commands->findCommand(KRStringC("EULA-disagree")) : nullptr;
    KRCommand* agree = commands ? commands->findCommand(KRStringC("EULA-agree")) : nullptr;
    KRUIComponentsMgr* components = KRUIComponentsMgr::s_mgr;
    if (components) {
        components->startComponentTreeModif();
    }

    KRCountedPtr<KRFlowFlowLayout> layout(new KRFlowFlowLayout());
    layout->setFlowLayoutMode(kKRFlowLayout_Proportional);
    KRCountedPtr<KRTextEdit> text(new KRTextEdit());
    text->setMultiLineFlag(true);
    text->setKeySize(kKRKeySize_Preferred, KRPixSize(500, -1), true, true);
    text->setKeySize(kKRKeySize_Minimum, KRPixSize(50, 50), true, true);
    layout->addComponent(text.get(), 1.0f);
    layout->goToNextLine(0);
    layout->addComponent(disagree, -1.0f);
    layout->addComponent(agree, -1.0f);
    // The buttons' line keeps the height of its buttons (the line's height
    // is already in pixels: it is not scaled again).
    if (KRUIComponent* buttons = layout->getLastLineLayout()) {
        const int height = buttons->getKeySize(kKRKeySize_Preferred, 1);
        for (KRKeySizeTypesEnum kind : {kKRKeySize_Minimum, kKRKeySize_Maximum, kKRKeySize_Preferred}) {
            buttons->setKeySize(kind, KRPixSize(-1, height), false, false);
        }
    }

    KRStringW agreement;
    KRDiskServer::readFileAsString(m_licenseAgreementFilePath, agreement, -1);
    text->addText(unwrappedText(agreement));
    text->setCursorPosition(0);

    KRStringW title(L"License Agreement");
    if (isTessaro() && KRApplication::s_app) {
        title = KRStringW(KRStringC("Tessaro ") + productVersion() + " License Agreement");
    }
    KRCountedPtr<KRTextResource> titleText(new KRTextResource(KRStringC(), title));
    setTitle(titleText.get());
    setMainComponent(layout.get());
    if (components) {
        components->endComponentTreeModif();
    }
}

void KREULAWindow::onTopWindowEvent(KRTopWindowEvent& event) {
    if (event.getKind() == kCloseRequest && event.getValue() == kCloseButton) {
        event.consume();
    }
}

bool cmdsEULA(const KRCommand* command, KRExecuteCommandEvent&) {
    if (command && command->getId() == KRStringC("EULA-agree")) {
        if (KRBoolParam* agreed = agreedParam()) {
            agreed->setValue(true, nullptr);
            if (KRPrefMgr::s_prefMgr) {
                KRPrefMgr::s_prefMgr->saveAutoSavePreferencesNow(true);
            }
        }
    }
    if (KRTopWindowClass* record = eulaClass()) {
        record->closeTopWindow(-1);
    }
    return true;
}

void KREULAWindow::openEULAWindow(bool modal) {
    KRUIComponentsMgr* components = KRUIComponentsMgr::s_mgr;
    KRTopWindowClass* record = eulaClass();
    if (!components || !record) {
        return;
    }
    components->startComponentTreeModif();
    KRTopWindowClass::GetWindowInContainerOptions options;
    options.containerType = 0;
    options.modal = true;
    KRCountedPtr<KRUIComponent> placed = record->getWindowInContainer(options);
    auto* frame = dynamic_cast<KRFrame*>(placed.get());
    if (!frame) {
        components->endComponentTreeModif();
        return;
    }
    frame->setSize(KRPixSize(KRUIComponentsInternal::scaledPixels(600), KRUIComponentsInternal::scaledPixels(500)));
    if (isTessaro()) {
        frame->centerInPrimaryScreen(0.5f, 0.5f, true, true);
    } else {
        frame->centerInMainFrame();
    }
    components->endComponentTreeModif();
    components->validateAllLayouts(true);
    if (modal) {
        frame->exec();
    }
}

namespace {

bool isBlank(KRWChar c) { return c == ' ' || c == '\t'; }

size_t indentOf(const KRStringW& line) {
    size_t indent = 0;
    while (indent < line.size() && isBlank(line[indent])) {
        ++indent;
    }
    return indent;
}

}  // namespace

KRStringW KREULAWindow::unwrappedText(const KRStringW& text) {
    KRStringW out;
    bool first = true;
    bool previousBlank = true;
    size_t paragraphIndent = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == KRStringW::npos) {
            end = text.size();
        }
        KRStringW line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || isBlank(line.back()))) {
            line.pop_back();
        }
        const size_t indent = indentOf(line);
        const bool blank = line.empty();
        if (!blank && !previousBlank && indent <= paragraphIndent) {
            out += ' ';
            out += line.substr(indent);
        } else {
            if (!first) {
                out += '\n';
            }
            out += line;
            paragraphIndent = indent;
        }
        first = false;
        previousBlank = blank;
    }
    return out;
}

bool KREULAWindow::isAgreed() {
    KRBoolParam* agreed = agreedParam();
    return agreed && agreed->getValue();
}

bool KREULAWindow::openEULAWindowIfNotAgreed(bool modal) {
    if (isAgreed()) {
        return false;
    }
    openEULAWindow(modal);
    KRTopWindowClass* record = eulaClass();
    return record && record->getWindow();
}
