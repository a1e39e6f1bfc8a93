/*
 * Wraps one heap-allocated QFont per object and forwards each call to it, converting family names
 * between the framework's wide strings and QString. The metric calls build a QFontMetrics from the
 * current font each time, so a changed size or family shows at the next call.
 */
#include "framework/ui/KRFont.h"

#include "framework/core/KRStringW_Qt.h"

#include <QFont>
#include <QFontMetrics>

KRFont::KRFont() : m_qFont(new QFont()) {}

KRFont::KRFont(const KRStringW& family, int pointSize, int weight, bool italic)
    : m_qFont(new QFont(krToQString(family), pointSize, weight, italic)) {}

KRFont::KRFont(const KRFont& other) : m_qFont(new QFont(*other.m_qFont)) {}

// Assigns into the QFont already held, so references from getQFont() stay valid and
// self-assignment does no harm.
KRFont& KRFont::operator=(const KRFont& other) {
    *m_qFont = *other.m_qFont;
    return *this;
}

KRFont::~KRFont() { delete m_qFont; }

bool operator==(const KRFont& a, const KRFont& b) { return *a.m_qFont == *b.m_qFont; }

void KRFont::setFamily(const KRStringW& family) { m_qFont->setFamily(krToQString(family)); }

KRStringW KRFont::getFamily() const { return krFromQString(m_qFont->family()); }

void KRFont::setPointSize(int points) { m_qFont->setPointSize(points); }

int KRFont::getPointSize() const { return m_qFont->pointSize(); }

void KRFont::setPixelSize(int pixels) {
    // Qt refuses 0 with a warning and keeps the size; so do we, silently.
    if (pixels > 0) {
        m_qFont->setPixelSize(pixels);
    }
}

// Setting one kind of size in Qt unsets the other.
int KRFont::getPixelSize() const { return m_qFont->pixelSize(); }

int KRFont::getAscent() const { return QFontMetrics(*m_qFont).ascent(); }

int KRFont::getDescent() const { return QFontMetrics(*m_qFont).descent(); }

int KRFont::getHeight() const { return getAscent() + getDescent() + 1; }
