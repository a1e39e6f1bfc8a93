#pragma once

#include "framework/core/KRCountedPtr.h"
#include "framework/math/KRColor4ub.h"
#include "framework/params/KRParam.h"
#include "framework/params/KRParamListener.h"
#include "framework/ui/widgets/KRWidget.h"

class KRFont;

// One line with the values of two parameters: the first at the left, the
// second pushed to the right edge, each in its own colour, in a font that
// all such labels share. Painted by its parent's system window.
class KRLabelLeftRight : public virtual KRParamListener, public virtual KRWidget {
    KR_TYPED_DECLARE();

    KRLabelLeftRight();
    // Shares both parameters; not registered as a listener.
    KRLabelLeftRight(const KRLabelLeftRight& other);
    ~KRLabelLeftRight() override;

    // As KRLabel::setLabelParam; a change (also to null) invalidates the
    // preferred size.
    void setLeftLabelParam(const KRParam* param);
    void setRightLabelParam(const KRParam* param);
    KRParam* getLeftLabelParam() const { return m_left.get(); }
    KRParam* getRightLabelParam() const { return m_right.get(); }
    // No repaint is asked.
    void setLeftLabelColor(const KRColor4ub& color) { m_leftColor = color; }
    void setRightLabelColor(const KRColor4ub& color) { m_rightColor = color; }
    const KRColor4ub& getLeftLabelColor() const { return m_leftColor; }
    const KRColor4ub& getRightLabelColor() const { return m_rightColor; }

    // The font every such label paints with: the platform's default until
    // the program changes it (the shell sets its point size at start).
    static const KRFont& getFontByClass();
    static KRFont& getFontByClassForModif();
    // A copy of the given font; the given one stays the caller's.
    static void setFontByClass(const KRFont& font);

    void onValueChanged(KRParamValueChangedEvent& event) override;
    void onPaint(KRPaintDriver& driver, KRPaintEvent& event) override;
    bool computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) override;

private:
    static KRStringW valueText(const KRParam* param);

    KRCountedPtr<KRParam> m_left;
    KRColor4ub m_leftColor{210, 210, 220, 255};
    KRCountedPtr<KRParam> m_right;
    KRColor4ub m_rightColor{210, 210, 220, 255};
};
