#pragma once

#include "framework/app/KRImageResource.h"
#include "framework/app/KRTextResource.h"
#include "framework/core/KRCountedPtr.h"
#include "framework/math/KRColor4ub.h"
#include "framework/params/KRParam.h"
#include "framework/params/KRParamListener.h"
#include "framework/ui/widgets/KRWidget.h"

// Text the user does not edit: a text resource, or the value of a string
// parameter the label follows, on one line or several, over an optional
// image. Painted by its parent's system window (no child window of its own).
class KRLabel : public virtual KRParamListener, public virtual KRWidget {
    KR_TYPED_DECLARE();

    // Only the multi-line text cares: 4 starts each line at the left, any
    // other value ends it at the right.
    static constexpr unsigned char kAlignLeft = 4;
    // Lines are this far apart and a single line this high, whatever the
    // font.
    static constexpr int kLineHeight = 20;

    KRLabel();
    // Shares the resources and the parameter; not registered as a listener.
    KRLabel(const KRLabel& other);
    ~KRLabel() override;

    // Nothing when the resource is the one held (the flag is not stored
    // either); otherwise stores both and invalidates the preferred size.
    void setLabel(const KRTextResource* text, bool multiLine);
    KRTextResource* getLabel() const { return m_text.get(); }
    // Nothing when the parameter is the one bound; otherwise leaves the old
    // one's listeners and joins the new one's. The key sizes follow at the
    // parameter's next value change.
    void setLabelParam(const KRParam* param);
    KRParam* getLabelParam() const { return m_param.get(); }
    void setImage(const KRImageResource* image);
    KRImageResource* getImage() const { return m_image.get(); }
    // No repaint is asked: the next paint uses it.
    void setAlignment(unsigned char alignment) { m_alignment = alignment; }
    unsigned char getAlignment() const { return m_alignment; }
    void setTextColor(const KRColor4ub& color) { m_textColor = color; }
    const KRColor4ub& getTextColor() const { return m_textColor; }

    void onValueChanged(KRParamValueChangedEvent& event) override;
    void onPaint(KRPaintDriver& driver, KRPaintEvent& event) override;
    bool computeKeySize(KRPixSize& out, KRKeySizeTypesEnum kind, int dimensions) override;

    // The labels' binding to a parameter they hold and listen to: false,
    // nothing done, when it is the bound one; otherwise the listener leaves
    // the old parameter, the slot takes the new one and the listener joins
    // it.
    static bool rebindParam(KRCountedPtr<KRParam>& slot, const KRParam* param, KRParamListener* listener);

private:
    // What the label shows, from its parameter or its text resource.
    struct Shown {
        bool present = false;
        bool multiLine = false;
        // A string parameter's 8-bit value, drawn as such on a single line.
        bool narrow = false;
        KRStringW wide;
        KRStringC bytes;
    };
    Shown shownText() const;
    static bool paramIsMultiLine(const KRParam& param);
    bool showsMultiLine() const;

    KRCountedPtr<KRTextResource> m_text;
    bool m_multiLine = false;
    KRCountedPtr<KRImageResource> m_image;
    KRCountedPtr<KRParam> m_param;
    KRColor4ub m_textColor{210, 210, 220, 255};
    unsigned char m_alignment = kAlignLeft;
};
