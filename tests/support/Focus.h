#pragma once

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace tarnwick::testing {

// The object name of the widget with the keyboard focus.
inline QString focusName()
{
    QWidget *focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("<none>");
}

// Tab, or Shift+Tab, pressed `steps` times: where the focus went each time.
inline QStringList tabWalk(qsizetype steps, bool backwards)
{
    QStringList walked;
    for (qsizetype i = 0; i < steps; ++i) {
        QTest::keyClick(QApplication::focusWidget(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        walked << focusName();
    }
    return walked;
}

} // namespace tarnwick::testing
