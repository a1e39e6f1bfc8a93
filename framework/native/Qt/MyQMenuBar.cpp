/*
 * Asks the main frame, if there is one, for a new layout before the bar handles its own resize.
 */
#include "framework/native/Qt/MyQMenuBar.h"

#include "framework/app/KRApplication.h"
#include "framework/ui/layouts/KRFrame.h"

void MyQMenuBar::resizeEvent(QResizeEvent* event) {
    if (m_ofMainFrame) {
        if (KRFrame* mainFrame = KRApplication::getMainFrame_Static()) {
            mainFrame->invalidateLayout();
        }
    }
    QMenuBar::resizeEvent(event);
}
