/*
 * Gives each top-window test its own temporary data folder and a started command environment, then
 * empties the shared window manager and class registry so nothing carries over to the next test.
 */
#include "KRTopWindowTestEnv.h"

#include "app/KRTopWindowMgr.h"
#include "framework/app/KRCommandMgr.h"
#include "framework/core/KRClassType.h"

#include <stdlib.h>
#include <filesystem>

void KRTopWindowTest::SetUp() {
    ensureQtApplication();
    KRUITest::SetUp();
    // mkdtemp rewrites the X's in place, so this has to be a writable array.
    char folder[] = "/tmp/krtopwintestXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_folder = folder;
    m_env.start(m_folder);
}

void KRTopWindowTest::TearDown() {
    mgr().setMainFrame(nullptr);
    mgr().removeAllFrames();
    KRTopWindowMgr::getMgr()->removeAllTopWindowClasses();
    m_env.stop();
    std::filesystem::remove_all(m_folder);
    KRUITest::TearDown();
}

bool KRTopWindowTest::runCommand(const char* id) { return KRCommandMgr::s_mgr->executeCommand(KRStringC(id)); }

KRCountedPtr<KRUIComponent> KRTopWindowTest::makeContainer(KRUIComponent* content) {
    KRTyped* made = KRClassType::createInstanceOf("KRTopWindowContainer", *KRUIComponent::getClassTypeStatic());
    KRCountedPtr<KRUIComponent> container(dynamic_cast<KRUIComponent*>(made));
    // An object of another type fails the cast and is still unowned, so it is deleted here.
    if (!container) {
        delete made;
        return nullptr;
    }
    container->addChild(content, -1);
    return container;
}
