#include "app/KRDefaultTexts.h"

#include "framework/app/KRResourceServer.h"

void KRDefaultTexts::ensure(std::initializer_list<Entry> entries) {
    for (const Entry& entry : entries) {
        if (!KRResourceServer::findTextRsc(KRStringC(entry.first))) {
            KRResourceServer::addTextRsc_PRIVATE(entry.first, entry.second);
        }
    }
}
