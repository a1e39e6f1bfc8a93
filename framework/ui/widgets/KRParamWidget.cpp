/*
 * Keeps a widget and the one parameter it shows tied together through the parameter's listener
 * list. setParam makes and changes the tie, and the destructor undoes it, so the parameter is not
 * left with a pointer to a dead widget.
 */
#include "framework/ui/widgets/KRParamWidget.h"

#include "framework/params/KRParam.h"

KR_TYPED_DEFINE(KRParamWidget, KRWidget);

KRParamWidget::KRParamWidget() = default;

// Inside a constructor this runs KRParamWidget's own setParam, not an override in a derived class.
KRParamWidget::KRParamWidget(KRParam* param) { setParam(param, kNoObjectId); }

KRParamWidget::KRParamWidget(const KRParamWidget& other)
    : KRListener(other),
      KRParamListener(other),
      KRTyped(other),
      KRCounted(other),
      KRNativeObjectContainer(other),
      KRUIComponent(other),
      KRWidget(other),
      KRBoundParamSource(other),
      m_param(other.m_param),
      m_objectId(other.m_objectId) {}

KRParamWidget::~KRParamWidget() {
    if (m_param) {
        m_param->removeListener(this);
    }
    m_param = nullptr;
    m_objectId = kNoObjectId;
}

void KRParamWidget::setParam(KRParam* param, unsigned objectId) {
    if (param == m_param) {
        return;
    }
    if (m_param) {
        m_param->removeListener(this);
    }
    m_param = param;
    m_objectId = objectId;
    if (m_param) {
        m_param->addListener(this, false);
    }
}

KRExecutiveLayerObject* KRParamWidget::getExecutiveLayerObject() const { return m_param; }
