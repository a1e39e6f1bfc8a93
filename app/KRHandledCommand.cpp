/*
 * Makes commands that call back one handler, and takes them out of the command manager again when
 * that handler goes.
 */
#include "app/KRHandledCommand.h"

#include "framework/app/KRCommand.h"
#include "framework/app/KRCommandHandler.h"
#include "framework/app/KRCommandMgr.h"

KRCountedPtr<KRCommand> KRHandledCommand::create(KRCommandHandler* handler, const char* id) {
    KRCommandMgr* commands = KRCommandMgr::s_mgr;
    return KRCountedPtr<KRCommand>(commands ? commands->createCommand(handler, KRStringC(id), KRStringC(id)) : nullptr);
}

KRCountedPtr<KRCommand> KRHandledCommand::createDeveloperCommand(KRCommandHandler* handler, const char* id) {
    KRCountedPtr<KRCommand> command = create(handler, id);
    if (command) {
        command->addFlags(KRCommand::kNoReplayLine);
        command->removeFlags(KRCommand::kDefaultCommand);
    }
    return command;
}

void KRHandledCommand::release(KRCountedPtr<KRCommand>& slot, const KRCommandHandler* handler) {
    // This copy keeps the command alive after the slot is emptied, until the manager has dropped
    // it.
    KRCountedPtr<KRCommand> command = slot;
    slot = nullptr;
    if (!command || command->getHandler() != handler) {
        return;
    }
    // Detached first, so that another holder of the command no longer reaches the handler.
    command->setHandler(nullptr);
    if (KRCommandMgr::s_mgr) {
        KRCommandMgr::s_mgr->removeCommand(command.get());
    }
}
