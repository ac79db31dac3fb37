#pragma once

#include "MenuFixture.h"

#include "menu/MenuCommands.h"
#include "menu/SourceChoice.h"

namespace menutest {

struct FakeWindow final : MenuWindow {
    void hideWindow() override { events << QStringLiteral("hide"); }
    void showWindow() override { events << QStringLiteral("show"); }
    void closeWindow() override { events << QStringLiteral("close"); }
    QStringList events;
};

// The fixture with the menu's logic on it; a form that opens is noted
// among the window's events.
struct Menu : Fixture {
    FakeWindow window;
    MenuCommands commands{rt, config, forms, window};
    Menu() { forms.whileOpen = [this] { window.events << forms.calls.constLast(); }; }
    SourceChoice &choice() { return commands.choice(); }
    bool open(const QList<Source> &sources)
    {
        if (!createTables(sources))
            return false;
        commands.open();
        return true;
    }
};

// `count` sources "Src<n>", "Source number <n>"; those in `yes` preselected.
inline QList<Source> numbered(int count, const QList<int> &yes = {})
{
    QList<Source> out;
    for (int i = 1; i <= count; ++i)
        out << Source{QStringLiteral("Src%1").arg(i), QStringLiteral("Source number %1").arg(i),
                      yes.contains(i) ? QStringLiteral("Yes") : QStringLiteral("No")};
    return out;
}

inline const QString noSource = QStringLiteral("No Source Selected");
inline const QString noSourceToImport = QStringLiteral("You must select an information source to import to.");
inline const QString writeError = QStringLiteral("Unable to write INI file.  Make sure a :priv: alias exists!");

// Data Import, answered Yes, or View Resources, up to the stop box it meets.
inline void runMeetingStop(Menu &m, bool import, const QString &title, const QString &text)
{
    if (import)
        m.scripted.dialogs.expectQuestion(QStringLiteral("Are you sure?"), importQuestion(m.aliases(), m.commands.choice()), true);
    m.scripted.dialogs.expectStop(title, text);
    if (import)
        m.commands.dataImport();
    else
        m.commands.viewResources();
    m.scripted.dialogs.verifyDone();
}

} // namespace menutest
