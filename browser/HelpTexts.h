/*
 * Holds the wording of the help line, one small function per text, each building its QString from
 * a literal when called. The functions are inline, so several source files can include the header
 * without clashing definitions. A newline inside a text marks where its second line begins, and
 * all() gathers the texts into one list.
 */
#pragma once

#include <QString>
#include <QStringList>

namespace tarnwick::help {

// The help line's text for each object the pointer can enter. Two pieces are
// shown on two lines; log1's two pieces run on directly.
inline QString bottomBand()
{
    return QStringLiteral("Look here for a description of each field or button.\n"
                          "To display text, move mouse cursor over the field or button.");
}
inline QString sourceDescription()
{
    return QStringLiteral("Select the Source for which to display data.");
}
inline QString categoryList()
{
    return QStringLiteral("Click on one of the Categories to display its member files.");
}
inline QString fileName() { return QStringLiteral("File Name on the host."); }
inline QString date() { return QStringLiteral("The date the file was last updated on the host."); }
inline QString description() { return QStringLiteral("A very brief description of the program."); }
inline QString search() { return QStringLiteral("Display a menu of items to search for."); }
inline QString previousNew()
{
    return QStringLiteral("Show the previous NEW software choice.\n"
                          "Some software may display as new due to updated versions being posted.");
}
inline QString log()
{
    return QStringLiteral("Add the currently selected software to the download list.");
}
inline QString log1()
{
    // The pieces are joined without a newline, so the two spaces ending the first one are what
    // separates the sentences.
    return QStringLiteral("Use WS_FTP to recieve file via FTP.  A file MUST be selected before this "
                          "will work.  ")
        + QStringLiteral("WS_FTP must be in your DOS path!");
}
inline QString reportButton()
{
    // The newline puts the Shift variants on the second line.
    return QStringLiteral("Click to view report on updated software.  Ctrl+Click to print.\n"
                          "Shift+Click shows all software within category.  Ctrl+Shift+Click to "
                          "print.");
}
inline QString ok() { return QStringLiteral("Click here to close this form."); }

} // namespace tarnwick::help

namespace tarnwick::help {

// The list is kept by hand in the order of the functions above; a new text has to be added here
// too, or callers of all() will miss it.
inline QStringList all()
{
    return {bottomBand(), sourceDescription(), categoryList(), fileName(), date(), description(),
            search(), previousNew(), log(), log1(), reportButton(), ok()};
}

} // namespace tarnwick::help
