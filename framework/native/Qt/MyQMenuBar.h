#pragma once

#include <QMenuBar>

// A frame's menu bar. The main frame's bar lays the frame out again when its
// height may have changed, so that the content stays below it.
class MyQMenuBar : public QMenuBar {
public:
    explicit MyQMenuBar(bool ofMainFrame) : m_ofMainFrame(ofMainFrame) {}

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_ofMainFrame = false;
};
