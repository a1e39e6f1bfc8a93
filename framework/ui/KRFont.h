#pragma once

#include "framework/core/KRStringW.h"

class QFont;

// The framework's font value: the owner of one platform font. Copies are
// deep (each owns its own platform font). Metrics need the platform's font
// database, that is a running Qt application.
class KRFont {
public:
    // The platform's default font.
    KRFont();
    // A font of that family, point size, weight (the platform's scale) and
    // italic flag.
    KRFont(const KRStringW& family, int pointSize, int weight, bool italic);
    KRFont(const KRFont& other);
    KRFont& operator=(const KRFont& other);
    virtual ~KRFont();

    friend bool operator==(const KRFont& a, const KRFont& b);

    void setFamily(const KRStringW& family);
    KRStringW getFamily() const;
    void setPointSize(int points);
    int getPointSize() const;
    // A negative size is ignored; otherwise the font is sized in pixels.
    void setPixelSize(int pixels);
    // -1 for a font sized in points.
    int getPixelSize() const;
    int getAscent() const;
    int getDescent() const;
    // Ascent + descent + 1.
    int getHeight() const;

    QFont& getQFont() { return *m_qFont; }
    const QFont& getQFont() const { return *m_qFont; }

private:
    QFont* m_qFont;
};
