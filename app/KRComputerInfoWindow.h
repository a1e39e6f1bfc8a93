#pragma once

#include "framework/core/KRArray.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/params/KRIntParam.h"
#include "framework/params/KRStringCParam.h"
#include "framework/params/KRStringParam.h"
#include "framework/ui/KRUIComponent.h"
#include "framework/ui/layouts/KRTopWindow.h"

class KRTopWindowClass;

// A diagnostics window: the machine's memory figures, the user and computer
// names, the network interfaces' hardware addresses, the ideal thread count,
// the process's memory use and what the OpenGL driver says of itself. Each
// fact is a param of the main pool shown by its widget, in three collapsible
// groups, which scroll when the window is shorter than they are (a small
// screen). The facts are read when the content is built; each opening
// builds a new window. A singleton top window, "computer-info-window",
// without title.
//
// Memory figures are shown in units of 1024 bytes in int params: a figure
// too large for one (a process's virtual size can be) shows the largest int.
// The user name, the host name and the hardware addresses are only shown:
// their params are never preferences, so no preference file receives them.
class KRComputerInfoWindow : public virtual KRTopWindow, public virtual KRUIComponent {
    KR_TYPED_DECLARE();

public:
    // The record the program registers at start, null before and after.
    static KRTopWindowClass* m_topWindowClassStatic;

    KRComputerInfoWindow() = default;
    // Shares the params.
    KRComputerInfoWindow(const KRComputerInfoWindow& other) = default;
    ~KRComputerInfoWindow() override = default;

    // Registers the window's class record under "computer-info-window" and
    // forgets it again.
    static void registerTopWindowClass();
    static void forgetTopWindowClass() { m_topWindowClassStatic = nullptr; }

    // The seventeen params (labels registered under their ids); nothing when
    // they exist.
    void buildParams();
    void extractComputerInformations();
    void extractProcessInformations();
    // The OpenGL driver's vendor, renderer, version and shading language
    // version; "not available" where the platform gives no OpenGL.
    void extractGraphicCardInformations();
    // Called at every OpenGL paint of a 3D window; reads nothing yet.
    static void extractGraphicCardInformations_Static();

    void buildContent() override;
    void layout() override { KRUIComponent::layout(); }

    // A byte count in units of 1024 bytes, at most the largest int.
    static int kibFigure(unsigned long long bytes);
    // The 6-byte groups as two-digit upper-case hexadecimal bytes joined by
    // "-", the groups joined by " + ".
    static KRStringC macAddressesText(const KRArray<unsigned char>& bytes);

    KRIntParam* getTotalVirtualMem() const { return m_totalVirtualMem.get(); }
    KRIntParam* getVirtualMemoryAvailable() const { return m_virtualMemoryAvailable.get(); }
    KRIntParam* getTotalPhysicalMemory() const { return m_totalPhysicalMemory.get(); }
    KRIntParam* getPhysicalMemoryAvailable() const { return m_PhysicalMemoryAvailable.get(); }
    KRStringParam* getUserName() const { return m_userName.get(); }
    KRStringParam* getComputerName() const { return m_computerName.get(); }
    KRStringCParam* getMainMACAddress() const { return m_mainMACAddress.get(); }
    KRIntParam* getIdealThreadCount() const { return m_idealThreadCount.get(); }
    KRIntParam* getProcessVirtualMemUsed() const { return m_processVirtualMemUsed.get(); }
    KRIntParam* getProcessPhysicalMemUsed() const { return m_processPhysicalMemUsed.get(); }
    KRIntParam* getProcessVirtualPeakMemUsed() const { return m_processVirtualPeakMemUsed.get(); }
    KRIntParam* getProcessPhysicalPeakMemUsed() const { return m_processPhysicalPeakMemUsed.get(); }
    KRStringCParam* getGlVendor() const { return m_glVendor.get(); }
    KRStringCParam* getGlRenderer() const { return m_glRenderer.get(); }
    KRStringCParam* getGlVersion() const { return m_glVersion.get(); }
    KRStringCParam* getGlShadingLanguageVersion() const { return m_glShadingLanguageVersion.get(); }

private:
    KRCountedPtr<KRIntParam> m_totalVirtualMem;
    KRCountedPtr<KRIntParam> m_virtualMemoryAvailable;
    KRCountedPtr<KRIntParam> m_totalPhysicalMemory;
    KRCountedPtr<KRIntParam> m_PhysicalMemoryAvailable;
    KRCountedPtr<KRStringParam> m_userName;
    KRCountedPtr<KRStringParam> m_computerName;
    KRCountedPtr<KRStringCParam> m_mainMACAddress;
    KRCountedPtr<KRIntParam> m_idealThreadCount;
    KRCountedPtr<KRIntParam> m_processVirtualMemUsed;
    KRCountedPtr<KRIntParam> m_processPhysicalMemUsed;
    KRCountedPtr<KRIntParam> m_processVirtualPeakMemUsed;
    KRCountedPtr<KRIntParam> m_processPhysicalPeakMemUsed;
    KRCountedPtr<KRStringCParam> m_glVendor;
    KRCountedPtr<KRStringCParam> m_glRenderer;
    KRCountedPtr<KRStringCParam> m_glVersion;
    KRCountedPtr<KRStringCParam> m_glShadingLanguageVersion;
    KRCountedPtr<KRStringCParam> m_glContextVersionParam;
};
