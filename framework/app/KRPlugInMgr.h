#pragma once

#include "framework/app/KRPlugIn.h"
#include "framework/core/KRArray.h"
#include "framework/core/KRStringW.h"

// The list of plug-in folders and of plug-ins, and the passing of the
// application's messages to every plug-in (singleton between the
// framework's start-up and release).
//
// This build loads no plug-in library: the loading operations do nothing, so
// the plug-in list holds only what a caller adds itself. The plug-ins are not
// owned: neither the manager nor its release deletes them.
class KRPlugInMgr {
public:
    // The singleton; null before initPlugInMgr and after releasePlugInMgr.
    static KRPlugInMgr* getMgr() { return s_mgr; }
    // Creates the singleton when there is none; nothing otherwise.
    static void initPlugInMgr();
    // When the singleton exists: deletes it (with its two lists, not the
    // plug-ins) and leaves none; nothing otherwise.
    static void releasePlugInMgr();

    // No folder, no plug-in.
    KRPlugInMgr() = default;
    KRPlugInMgr(const KRPlugInMgr&) = delete;
    KRPlugInMgr& operator=(const KRPlugInMgr&) = delete;
    ~KRPlugInMgr() = default;

    // Appends a copy of the folder; a folder given twice is listed twice.
    void addPlugInsFolder(const KRStringW& folder);
    const KRArray<KRStringW>& getPlugInsFolders() const { return m_plugInsFolders; }

    // Appends the plug-in to the list (not owned; null is kept in the list
    // and skipped by sendPlugInsMessage).
    void addPlugIn(KRPlugIn* plugIn);
    const KRArray<KRPlugIn*>& getPlugIns() const { return m_plugIns; }

    // Hands the message to every plug-in of the list, in list order. A
    // plug-in added by a plug-in while the message goes round receives it
    // too. Nothing when the list is empty.
    void sendPlugInsMessage(KRPlugInMessageType message);

    // No plug-in library is loaded in this build: all four do nothing.
    void loadAllPlugIns() {}
    void loadAllPlugIns(const KRStringW&) {}
    void loadPlugIn(const KRStringW&, bool) {}
    void deleteAllPlugIns() {}

private:
    static KRPlugInMgr* s_mgr;

    KRArray<KRStringW> m_plugInsFolders;
    KRArray<KRPlugIn*> m_plugIns;
};
