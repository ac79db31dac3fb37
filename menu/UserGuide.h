#pragma once

#include <QString>
#include <QTextBrowser>

namespace tarnwick {

// The user guide shipped inside the program: the README's sections for
// users, as Markdown. Empty when the resource is missing.
QString userGuideText();

// The guide in a window of its own; links to the web open in the desktop's browser.
class UserGuideWindow : public QTextBrowser {
    Q_OBJECT
public:
    explicit UserGuideWindow(QWidget *parent = nullptr);
};

} // namespace tarnwick
