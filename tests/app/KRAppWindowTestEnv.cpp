#include "KRAppWindowTestEnv.h"

#include "app/KRTopWindowMgr.h"
#include "framework/app/KRExecutiveLayerObject.h"
#include "framework/ui/widgets/KRLabel.h"

#include <stdlib.h>
#include <filesystem>

KR_TYPED_DEFINE(KRStandInWidget, KRUIComponent);

KRStandInWidget::KRStandInWidget(KRExecutiveLayerObject* madeFor) : object(madeFor) {
    setDebugString(madeFor->getId());
}

KRUIComponent* KRStandInWidgetFactory::createWidget(KRExecutiveLayerObject* object) {
    return object ? new KRStandInWidget(object) : nullptr;
}

KRUIComponent* KRStandInWidgetFactory::createLabel(const KRTextResource* text, const KRImageResource* image) {
    auto* label = new KRLabel();
    label->setLabel(text, false);
    label->setImage(image);
    return label;
}

bool KRStandInWidgetFactory::getWidgetObject(const KRUIComponent* component, KRExecutiveLayerObject*& object) const {
    const auto* widget = dynamic_cast<const KRStandInWidget*>(component);
    object = widget ? widget->object : nullptr;
    return widget != nullptr;
}

void KRAppWindowTest::SetUp() {
    ensureQtApplication();
    KRUITest::SetUp();
    char folder[] = "/tmp/krappwinXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_folder = folder;
    m_env.start(m_folder);
    m_previousFactory = KRUIWidgetFactory::install(&m_factory);
}

void KRAppWindowTest::TearDown() {
    mgr().removeAllFrames();
    KRTopWindowMgr::getMgr()->removeAllTopWindowClasses();
    KRUIWidgetFactory::install(m_previousFactory);
    m_env.stop();
    std::filesystem::remove_all(m_folder);
    KRUITest::TearDown();
}

std::string KRAppWindowTest::widgetIds(const KRUIComponent* component) {
    if (!component) {
        return std::string();
    }
    std::string ids;
    KRExecutiveLayerObject* object = nullptr;
    if (KRUIWidgetFactory::current().getWidgetObject(component, object) && object) {
        ids = object->getId().c_str();
    }
    for (int i = 0; i < component->getNumChildren(); ++i) {
        const std::string below = widgetIds(component->getChild(i));
        if (!below.empty()) {
            ids += (ids.empty() ? "" : " ") + below;
        }
    }
    return ids;
}
