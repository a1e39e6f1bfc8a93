/*
 * Turns the result codes of the preferences manager into message boxes, with the file's path in
 * quotes. After a load, damage notices take the place of the result message; a save reports just
 * its own result.
 */
#include "app/KRPrefOutcome.h"

#include "framework/app/KRPrefMgr.h"
#include "framework/ui/KRMessageBox.h"

namespace {

void tell(const KRStringW& text) { KRMessageBox::messageBox(KRStringW(u"Preferences"), text); }

KRStringW quoted(const KRStringW& path) { return KRStringW(u"\"") + path + KRStringW(u"\""); }

}  // namespace

bool KRPrefOutcome::tellDamagedFiles() {
    // Without a preferences manager the text is empty, which counts as no damage.
    const KRStringW notices = KRPrefMgr::s_prefMgr ? KRPrefMgr::s_prefMgr->takeDamageNotices() : KRStringW();
    if (notices.empty()) {
        return false;
    }
    tell(notices);
    return true;
}

void KRPrefOutcome::tellLoad(int result, const KRStringW& path) {
    // Checked before the result code, so that one load shows one box, whatever the code is.
    if (tellDamagedFiles()) {
        return;
    }
    switch (result) {
        case KRPrefMgr::kDone:
            tell(KRStringW(u"Preferences loaded from ") + quoted(path) + KRStringW(u"."));
            return;
        case KRPrefMgr::kFileMissing:
            tell(KRStringW(u"No preferences to load: ") + quoted(path) +
                 KRStringW(u" does not exist yet (Save writes it). Nothing changed."));
            return;
        // Any other code is told as a failed read, including one added to the manager later.
        default:
            tell(KRStringW(u"The preferences could not be read from ") + quoted(path) +
                 KRStringW(u". Nothing changed; the user log says why."));
            return;
    }
}

void KRPrefOutcome::tellSave(int result, const KRStringW& path) {
    // Every code but kDone is told as a failure here.
    if (result == KRPrefMgr::kDone) {
        tell(KRStringW(u"Preferences saved to ") + quoted(path) + KRStringW(u"."));
        return;
    }
    tell(KRStringW(u"The preferences could not be saved to ") + quoted(path) +
         KRStringW(u". The file there is as it was; the user log says why."));
}
