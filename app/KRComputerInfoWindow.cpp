#include "app/KRComputerInfoWindow.h"

#include "app/KRDefaultTexts.h"
#include "app/KRGraphicsCardInfo.h"
#include "app/KRTopWindowClass.h"
#include "app/KRTopWindowMgr.h"
#include "framework/app/KRResourceServer.h"
#include "framework/app/KRTextResource.h"
#include "framework/core/KRSystemServer.h"
#include "framework/params/KRParamMgr.h"
#include "framework/params/KRParamPool.h"
#include "framework/params/KRStringParam.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRUIComponentsInternal.h"
#include "framework/ui/layouts/KRFlowFlowLayout.h"
#include "framework/ui/layouts/KRScrollArea.h"
#include "framework/ui/widgets/KRLabelLeftRight.h"

#include <climits>
#include <string>

KR_TYPED_DEFINE(KRComputerInfoWindow, KRTopWindow, KRUIComponent);

KRTopWindowClass* KRComputerInfoWindow::m_topWindowClassStatic = nullptr;

namespace {

// Each opening builds a new window: the param an earlier one made is taken
// again, so that the pool does not gather one more of each per opening.
template <class Param, class Create>
void makeParam(KRCountedPtr<Param>& slot, KRParamPool& pool, const char* id, const char* label, Create create) {
    KRResourceServer::addTextRsc_PRIVATE(id, label);
    if (auto* existing = dynamic_cast<Param*>(pool.findParam(KRStringC(id)))) {
        slot = existing;
        return;
    }
    slot = create(KRStringC(id));
}

// Shown only: whatever made the param a preference (a loaded file, a
// preferences window), its value never goes to a preference file.
void keepOutOfPreferences(KRParam& param) { param.removeFlags(KRParam::kPreference | KRParam::kAutoSavePreference); }

// Facts are read, not set: each is a line of text, its label at the left
// and its value at the right, following the param, where a param widget
// would have let the user type a figure ("Ideal #Thread" took -5).
void addLine(KRFlowFlowLayout& layout, const KRStringW& label, const KRParam* value) {
    KRCountedPtr<KRStringParam> name(new KRStringParam(KRStringC(), label));
    KRCountedPtr<KRLabelLeftRight> line(new KRLabelLeftRight());
    line->setLeftLabelParam(name.get());
    line->setRightLabelParam(value);
    // The line's whole width: the value stands at its right end.
    layout.addComponent(line.get(), 1.0f);
    layout.goToNextLine(0);
}

KRStringW labelOf(const KRParam& param) {
    // The string params have no resource of their own: their label is the
    // one registered under their id.
    const KRTextResource* label = param.getTextRscEloI();
    if (!label) {
        label = KRResourceServer::findTextRsc(param.getId());
    }
    return label ? label->getText() : KRStringW();
}

void addParamLines(KRFlowFlowLayout& layout, std::initializer_list<KRParam*> params) {
    for (KRParam* param : params) {
        addLine(layout, labelOf(*param), param);
    }
}

// One line per hardware address, the label on the first: joined on one
// line, three interfaces already ran past the window's width.
void addAddressLines(KRFlowFlowLayout& layout, const KRStringCParam& addresses) {
    const std::string text = addresses.getValue().c_str();
    const std::string separator = " + ";
    KRStringW label = labelOf(addresses);
    size_t start = 0;
    do {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            end = text.size();
        }
        KRCountedPtr<KRStringCParam> address(
            new KRStringCParam(addresses.getId(), KRStringC(text.substr(start, end - start).c_str())));
        addLine(layout, label, address.get());
        label = KRStringW();
        start = end + separator.size();
    } while (start < text.size());
}

void setKiB(KRIntParam* param, unsigned long long bytes) {
    if (param) {
        param->setValue(KRComputerInfoWindow::kibFigure(bytes), nullptr);
    }
}

}  // namespace

void KRComputerInfoWindow::registerTopWindowClass() {
    // The menu's name; the window itself has no title.
    KRDefaultTexts::ensure(
        {{"computer-info-window", "Computer Information"}, {"computer-info-window-title", "Computer Information"}});
    m_topWindowClassStatic = buildTopWindowClassForSingleton(*getClassTypeStatic(), KRStringC("computer-info-window"));
}

int KRComputerInfoWindow::kibFigure(unsigned long long bytes) {
    const unsigned long long kib = bytes / 1024;
    return kib > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : static_cast<int>(kib);
}

KRStringC KRComputerInfoWindow::macAddressesText(const KRArray<unsigned char>& bytes) {
    KRStringC text;
    for (long long i = 0; i < bytes.size(); ++i) {
        if (i % 6 == 0 && i != 0) {
            text += " + ";
        } else if (i % 6 != 0) {
            text += "-";
        }
        text.appendPrintf("%02X", static_cast<unsigned>(bytes[i]));
    }
    return text;
}

void KRComputerInfoWindow::buildParams() {
    KRParamPool* pool = KRParamMgr::getMainPoolOfSingleton();
    if (!pool || m_totalVirtualMem) {
        return;
    }
    auto intParam = [pool](const KRStringC& id) { return pool->createIntParam(nullptr, id, id); };
    auto stringParam = [pool](const KRStringC& id) { return pool->createStringParam(nullptr, id); };
    auto stringCParam = [pool](const KRStringC& id) { return pool->createStringCParam(nullptr, id); };
    makeParam(m_totalVirtualMem, *pool, "m_totalVirtualMem", "Total virtual memory (KiB)", intParam);
    makeParam(m_virtualMemoryAvailable, *pool, "m_virtualMemoryAvailable", "Available virtual memory (KiB)", intParam);
    makeParam(m_totalPhysicalMemory, *pool, "m_totalPhysicalMemory", "Total physical memory (KiB)", intParam);
    makeParam(m_PhysicalMemoryAvailable, *pool, "m_PhysicalMemoryAvailable", "Available physical memory (KiB)",
              intParam);
    makeParam(m_userName, *pool, "m_userName", "User Name", stringParam);
    makeParam(m_computerName, *pool, "m_computerName", "Computer Name", stringParam);
    makeParam(m_mainMACAddress, *pool, "m_mainMACAddress", "Hardware addresses", stringCParam);
    makeParam(m_idealThreadCount, *pool, "m_idealThreadCount", "Threads at once", intParam);
    makeParam(m_processVirtualMemUsed, *pool, "m_processVirtualMemUsed", "Virtual memory used (KiB)", intParam);
    makeParam(m_processPhysicalMemUsed, *pool, "m_processPhysicalMemUsed", "Physical memory used (KiB)", intParam);
    makeParam(m_processVirtualPeakMemUsed, *pool, "m_processVirtualPeakMemUsed", "Peak virtual memory (KiB)", intParam);
    makeParam(m_processPhysicalPeakMemUsed, *pool, "m_processPhysicalPeakMemUsed", "Peak physical memory (KiB)",
              intParam);
    makeParam(m_glVendor, *pool, "GL_VENDOR", "OpenGL vendor", stringCParam);
    makeParam(m_glVersion, *pool, "GL_VERSION", "OpenGL version", stringCParam);
    makeParam(m_glRenderer, *pool, "GL_RENDERER", "OpenGL renderer", stringCParam);
    makeParam(m_glShadingLanguageVersion, *pool, "GL_SHADING_LANGUAGE_VERSION", "Shading language version",
              stringCParam);
    makeParam(m_glContextVersionParam, *pool, "m_glContextVersionParam", "OpenGL context version", stringCParam);
}

void KRComputerInfoWindow::extractComputerInformations() {
    if (!m_totalVirtualMem) {
        return;
    }
    unsigned long long totalVirtual = 0, availableVirtual = 0, totalPhysical = 0, availablePhysical = 0;
    KRSystemServer::getGlobalMemoryInfo(totalVirtual, availableVirtual, totalPhysical, availablePhysical);
    setKiB(m_totalVirtualMem.get(), totalVirtual);
    setKiB(m_virtualMemoryAvailable.get(), availableVirtual);
    setKiB(m_totalPhysicalMemory.get(), totalPhysical);
    setKiB(m_PhysicalMemoryAvailable.get(), availablePhysical);

    for (KRParam* shownOnly : {static_cast<KRParam*>(m_userName.get()), static_cast<KRParam*>(m_computerName.get()),
                               static_cast<KRParam*>(m_mainMACAddress.get())}) {
        keepOutOfPreferences(*shownOnly);
    }
    m_userName->setValue(KRSystemServer::getUserName(), nullptr);
    m_computerName->setValue(KRSystemServer::getComputerName(), nullptr);
    KRArray<unsigned char> addresses;
    KRSystemServer::getMACAddresses(addresses);
    m_mainMACAddress->setValue(macAddressesText(addresses));

    m_idealThreadCount->setValue(KRSystemServer::idealThreadCount(), nullptr);
}

// A figure the platform does not report stays 0.
void KRComputerInfoWindow::extractProcessInformations() {
    unsigned long long used = 0, resident = 0, peak = 0, residentPeak = 0;
    KRSystemServer::getCurrentProcessMemoryUsage(used, resident);
    KRSystemServer::getCurrentProcessPeakMemoryUsage(peak, residentPeak);
    setKiB(m_processVirtualMemUsed.get(), used);
    setKiB(m_processPhysicalMemUsed.get(), resident);
    setKiB(m_processVirtualPeakMemUsed.get(), peak);
    setKiB(m_processPhysicalPeakMemUsed.get(), residentPeak);
}

// A platform without OpenGL says so rather than leaving the lines empty.
void KRComputerInfoWindow::extractGraphicCardInformations() {
    if (!m_glVendor) {
        return;
    }
    const KRGraphicsCardInfo info = KRGraphicsCardInfo::read();
    const KRStringC none("not available");
    const std::pair<KRStringCParam*, const KRStringC*> lines[] = {
        {m_glVendor.get(), &info.vendor},
        {m_glRenderer.get(), &info.renderer},
        {m_glVersion.get(), &info.version},
        {m_glShadingLanguageVersion.get(), &info.shadingLanguageVersion}};
    for (const auto& [param, text] : lines) {
        param->setValue(text->empty() ? none : *text);
    }
}

// Through the registry: 3D windows may still paint once the program has
// removed the records at its end.
void KRComputerInfoWindow::extractGraphicCardInformations_Static() {
    if (KRTopWindowClass* record = KRTopWindowMgr::getMgr()->findTopWindowClass(*getClassTypeStatic())) {
        record->getWinStateParam();
    }
}

void KRComputerInfoWindow::buildContent() {
    KRAutoStartEndComponentTreeModif bracket;
    setDebugString(KRStringC("ComputerInfoWindow"));
    removeAllChildren();
    buildParams();
    extractComputerInformations();
    extractProcessInformations();
    extractGraphicCardInformations();
    if (!m_totalVirtualMem) {
        return;
    }

    KRCountedPtr<KRFlowFlowLayout> layout(new KRFlowFlowLayout());
    layout->setIdForAutoSaveCollapsed(KRStringC("ciw-"));
    if (KRFlowFlowLayout* computer = layout->createAndAddGroupAndFFLayout(KRStringW(L"Computer"), nullptr)) {
        addParamLines(*computer, {m_totalVirtualMem.get(), m_virtualMemoryAvailable.get(), m_totalPhysicalMemory.get(),
                                  m_PhysicalMemoryAvailable.get(), m_userName.get(), m_computerName.get()});
        addAddressLines(*computer, *m_mainMACAddress);
        addParamLines(*computer, {m_idealThreadCount.get()});
    }
    layout->goToNextLine(0);
    if (KRFlowFlowLayout* process = layout->createAndAddGroupAndFFLayout(KRStringW(L"Process"), nullptr)) {
        addParamLines(*process, {m_processVirtualMemUsed.get(), m_processPhysicalMemUsed.get(),
                                 m_processVirtualPeakMemUsed.get(), m_processPhysicalPeakMemUsed.get()});
    }
    layout->goToNextLine(0);
    if (KRFlowFlowLayout* gpu = layout->createAndAddGroupAndFFLayout(KRStringW(L"Graphics card"), nullptr)) {
        addParamLines(*gpu,
                      {m_glVendor.get(), m_glRenderer.get(), m_glVersion.get(), m_glShadingLanguageVersion.get()});
    }
    // The groups take more than a small screen's height with a few
    // hardware addresses: they scroll where the window is shorter.
    KRCountedPtr<KRScrollArea> view(new KRScrollArea());
    view->setContent(layout.get());
    addChild(view.get(), -1);
    // As high as its groups: nothing below them. As wide as its lines
    // beside the scroll bar, so that a short screen, where the bar shows,
    // cuts no value.
    const int width = KRUIComponentsInternal::scaledPixels(400) + KRScrollArea::barExtent();
    setKeySize(kKRKeySize_Preferred, KRPixSize(width, view->getKeySize(kKRKeySize_Preferred, 1)), true, false);
}
