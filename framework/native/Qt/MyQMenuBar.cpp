#include "MyQMenuBar.h"

#include "KRApplication.h"
#include "KRFrame.h"

void MyQMenuBar::resizeEvent(QResizeEvent* event) {
    if (m_ofMainFrame) {
        if (KRFrame* mainFrame = KRApplication::getMainFrame_Static())
            mainFrame->invalidateLayout();
    }
    QMenuBar::resizeEvent(event);
}
