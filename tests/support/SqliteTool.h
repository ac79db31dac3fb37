#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace tarnwick::testing {

// The sqlite3 program, as a user runs it beside Tarnwick; empty when it is
// not installed (scripts/setup installs it).
inline QString sqliteTool()
{
    return QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
}

// Runs `sql` on the file with the sqlite3 program; what it said on failure,
// empty on success.
inline QString runSqliteTool(const QString &file, const QString &sql)
{
    QProcess tool;
    tool.start(sqliteTool(), {QStringLiteral("-bail"), file, sql});
    if (!tool.waitForFinished(30000))
        return QStringLiteral("sqlite3 did not finish: ") + tool.errorString();
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return QStringLiteral("sqlite3 failed: ") + QString::fromLocal8Bit(tool.readAllStandardError());
    return {};
}

} // namespace tarnwick::testing
