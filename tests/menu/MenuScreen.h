/*
 * Puts a real MenuForm over the fixture's tables and scripted services, so that tests can drive
 * the menu with mouse, keyboard and enter events. A test calls show() to create the tables, expose
 * the window and open the menu, then reaches controls by object name and reads the outcome back
 * from the widgets. While a scripted form runs, the whileOpen hook records whether the menu could
 * be seen.
 */
#pragma once

#include "MenuFixture.h"

#include "menu/MenuForm.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace menutest {

// The fixture with the real menu window on it, shown on the offscreen screen.
struct Screen : Fixture {
    MenuForm form{rt, config, forms};
    // Starts as true, so a test that expects a hidden menu also fails when no form was opened.
    bool visibleWhileFormOpen = true;

    Screen() { forms.whileOpen = [this] { visibleWhileFormOpen = form.isVisible(); }; }
    bool show(const QList<Source> &sources)
    {
        if (!createTables(sources))
            return false;
        form.show();
        if (!QTest::qWaitForWindowExposed(&form))
            return false;
        form.openMenu();
        return true;
    }
    template <typename T = QWidget> T *find(const QString &name)
    {
        return form.findChild<T *>(name);
    }
    QPushButton *button(const QString &name) { return find<QPushButton>(name); }
    QRadioButton *source(int n) { return find<QRadioButton>(QStringLiteral("btn%1").arg(n)); }
    QString help() { return find<QPlainTextEdit>("Description")->toPlainText(); }
    void enter(QWidget *w)
    {
        // The event needs this one point three times: in the widget, in the window and on the
        // screen.
        const QPointF inside(2, 2);
        QEnterEvent event(inside, w->mapTo(&form, inside), w->mapToGlobal(inside));
        QApplication::sendEvent(w, &event);
    }
    void rightClick(QWidget *w)
    {
        const QPoint centre = w->rect().center();
        QTest::mousePress(w, Qt::RightButton, {}, centre);
        QTest::mouseRelease(w, Qt::RightButton, {}, centre);
    }
    QStringList visibleLabels()
    {
        QStringList out;
        for (int n = 1; n <= 6; ++n) {
            if (source(n)->isVisible())
                out << source(n)->text();
        }
        return out;
    }
    int checked()
    {
        for (int n = 1; n <= 6; ++n) {
            if (source(n)->isChecked())
                return n;
        }
        // 0 stands for no choice, since the buttons count from 1.
        return 0;
    }
};

} // namespace menutest
