/*
 * Shows input events in a table whose lines are made once, in buildContent, and then only
 * overwritten. An update method asks the component tree debugger which line and value belong to
 * the event; fillLine then writes the value, the elapsed time and the receiver. The reference time
 * is shared by the whole file and not by one window, so it survives closing the window.
 */
#include "app/KRUIEventTrackerTopWindow.h"

#include "app/KRDefaultTexts.h"
#include "framework/ui/KRAutoStartEndComponentTreeModif.h"
#include "framework/ui/KRKeyEvent.h"
#include "framework/ui/KRMouseEvent.h"
#include "framework/ui/KRUIComponentTreeDebugger.h"
#include "framework/ui/layouts/KRFlowLayout.h"
#include "framework/ui/widgets/KRSysListView.h"

KR_TYPED_DEFINE(KRUIEventTrackerTopWindow, KRTopWindow, KRUIComponent);

KRTopWindowClass* KRUIEventTrackerTopWindow::m_topWindowClassStatic = nullptr;

namespace {

using Debugger = KRUIComponentTreeDebugger;

constexpr int kNumColumns = 4;
constexpr int kColumnWidth = 120;
// These indices follow the order of the titles in buildContent: "Event" is column 0, "Value" 1,
// "Win" 2 and "TimeStamp" 3. Moving a title means changing its index here too.
constexpr int kValueColumn = 1;
constexpr int kWinColumn = 2;
constexpr int kTimeStampColumn = 3;

// The time stamp of the first event shown since the program registered the
// window's class (once, at start).
long long refTimeStamp = 0;

}  // namespace

void KRUIEventTrackerTopWindow::registerTopWindowClass() {
    refTimeStamp = 0;
    KRDefaultTexts::ensure({{"evt-tracker", "UI Event Tracker"}, {"evt-tracker-title", "UI Event Tracker"}});
    m_topWindowClassStatic = buildTopWindowClassForSingleton(*getClassTypeStatic(), KRStringC("evt-tracker"));
}

void KRUIEventTrackerTopWindow::buildContent() {
    KRAutoStartEndComponentTreeModif bracket;
    // The counted pointers hold the column and the table until the end of the method. After that
    // they live through the component tree, which is why both have to be added as children while
    // m_table keeps only a raw pointer.
    KRCountedPtr<KRFlowLayout> column(new KRFlowLayout());
    column->setOrientation(1);
    KRCountedPtr<KRSysListView> table(new KRSysListView());
    table->setKeySize(kKRKeySize_Preferred, KRPixSize(-1, -1), true, true);
    table->setKeySize(kKRKeySize_Minimum, KRPixSize(200, 200), true, true);
    table->reserveColumns(kNumColumns);
    table->reserveLines(Debugger::kNumEventLines);
    for (const char* title : {"Event", "Value", "Win", "TimeStamp"}) {
        table->addColumn(KRStringW(title), kColumnWidth, -1);
    }
    KRSysListView::Line line;
    line.cells.resize(kNumColumns);
    // One line object is reused and only its first cell changes; the other three stay empty until
    // an event arrives. The order of the labels decides the line numbers, so it has to agree with
    // what mouseEventLine and keyEventLine return.
    for (const char* name : Debugger::s_eventLabels) {
        line.cells[0].text = KRStringW(name);
        table->addLine(line);
    }
    m_table = table.get();
    column->addChild(table.get(), -1);
    addChild(column.get(), -1);
}

void KRUIEventTrackerTopWindow::updateLastMouseEventText(const KRMouseEvent& event, KRUIComponent* component) {
    int line = -1;
    KRStringC value;
    if (Debugger::mouseEventLine(event, line, value)) {
        fillLine(event, component, line, value);
    }
}

void KRUIEventTrackerTopWindow::updateLastKeyEventText(const KRKeyEvent& event, KRUIComponent* component) {
    int line = -1;
    KRStringC value;
    if (Debugger::keyEventLine(event, line, value)) {
        fillLine(event, component, line, value);
    }
}

void KRUIEventTrackerTopWindow::fillLine(const KREvent& event, KRUIComponent* component, int line,
                                         const KRStringC& value) {
    // The table is null until buildContent has run; an event arriving before that writes no cells.
    if (m_table) {
        m_table->setCellText(KRStringW(value), line, kValueColumn);
    }
    setTimeStampText(event, component, line);
    setWinText(event, component, line);
}

// Time stamps are 64-bit: so is the difference written.
void KRUIEventTrackerTopWindow::setTimeStampText(const KREvent& event, KRUIComponent*, int line) {
    const KRStringC text = Debugger::elapsedText(event, refTimeStamp);
    if (m_table) {
        m_table->setCellText(KRStringW(text), line, kTimeStampColumn);
    }
}

void KRUIEventTrackerTopWindow::setWinText(const KREvent& event, KRUIComponent* component, int line) {
    // Zero means that there is no reference yet. If the first event is stamped 5000, that becomes
    // the reference, and an event at 5250 is 250 after it.
    if (refTimeStamp == 0) {
        refTimeStamp = event.getTimeStamp();
    }
    // Named as the component tree debugger names it: an address tells the
    // user nothing.
    const KRStringC text = component ? Debugger::itemText(*component) : KRStringC();
    if (m_table) {
        m_table->setCellText(KRStringW(text), line, kWinColumn);
    }
}
