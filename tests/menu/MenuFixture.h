/*
 * Sets up what a menu test runs against: a catalogue on disk in a temporary folder, a scripted
 * runtime for the message boxes, and a form launcher that only records its calls. A test writes
 * the SOURCE.DB records with createTables, drives the menu, then reads the tables back or looks at
 * the recorded calls. The helpers that touch tables open a catalogue of their own and close it on
 * return, so they share nothing with the menu but the files. Boxes expected through the scripted
 * dialogs are checked when the fixture is destroyed.
 */
#pragma once

#include "menu/FormLauncher.h"
#include "menu/SourceChoice.h"

#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/CategoryTable.h"
#include "shared/Configuration.h"
#include "catalogue/files/FileTable.h"
#include "catalogue/files/SourceTable.h"
#include "runtime/testing/ScriptedRuntime.h"
#include "shared/IniFile.h"
#include "shared/Settings.h"
#include "tests/support/Records.h"
#include "tests/support/TableChecks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace menutest {

using namespace tarnwick;

using testing::readAll;
using testing::writeFile;

struct Source {
    QString name;
    QString description;
    QString selected;
    // Defaulted, so that three values, as numbered() gives, make a source without an import name.
    QString importName = {};
};

// Records what the menu asked for, and what the settings file held then.
class FakeForms final : public FormLauncher {
public:
    bool openImport() override
    {
        calls << QStringLiteral("import");
        return answer();
    }
    bool openBrowser(const QString &title) override
    {
        calls << QStringLiteral("browser ") + title;
        return answer();
    }

    QStringList calls;
    // Overwritten at each opening, so it shows the state at the latest one only.
    QByteArray settingsWhenOpened;
    QString settingsFile;
    bool fail = false;
    // Runs inside the open call, before the menu gets its answer; left empty, it is skipped.
    std::function<void()> whileOpen;

private:
    // Both open methods add to calls before they come here, so whileOpen can read its own entry
    // with calls.constLast().
    bool answer()
    {
        // Read before whileOpen runs, so nothing the callback writes can pass for what the menu
        // had saved.
        settingsWhenOpened = readAll(settingsFile);
        if (whileOpen)
            whileOpen();
        // failed() is reached only with fail set; otherwise the answer is true without it.
        return !fail || failed(QStringLiteral("It fell over."));
    }
};

// Data Import's question, naming the index file of the source chosen now.
inline QString importQuestion(const Aliases &aliases, const SourceChoice &choice)
{
    // Looked up on each call, so the text fits only the choice that stands at that moment; build
    // it after choosing.
    const QString name =
        getSourceFileName(aliases, QStringLiteral(":cica:"), QStringLiteral("source"), choice.chosenName());
    return QStringLiteral("Uploading can take a while.  Are you sure you want to do this?\n\nThe index file: ")
        + (name.isEmpty() ? QStringLiteral("none (the source has no Import Name)")
                          : aliases.filePath(QStringLiteral(":cica:"), name));
}

// One test's own catalogue, private folder, settings file and runtime.
struct Fixture {
    // Declared first and so destroyed last: the folder outlives the members that hold paths into
    // it.
    QTemporaryDir dir;
    Configuration config;
    testing::ScriptedRuntime scripted;
    // Made from scripted, so it must stay declared after it.
    Runtime rt = scripted.runtime();
    FakeForms forms;

    Fixture()
    {
        config.aliases = Aliases(dir.filePath("cica"), dir.filePath("priv"));
        config.archiveHost = QStringLiteral("ftp.cica.indiana.edu");
        config.ftpProgram = QStringLiteral("ws_ftp");
        config.configFile = dir.filePath("tarnwick.ini");
        // QTemporaryDir makes only its own folder, so the two alias folders inside it have to be
        // made here.
        QDir().mkpath(config.aliases.cica());
        QDir().mkpath(config.aliases.priv());
        // A copy taken once, after the aliases are set; a test that replaces config.aliases later
        // must set this again.
        forms.settingsFile = settingsFile();
    }
    // Every scripted box came, and no modal window is left open.
    ~Fixture() { scripted.dialogs.verifyDone(); }

    const Aliases &aliases() const { return config.aliases; }
    QString settingsFile() const { return config.aliases.settingsFile(); }
    QString sourcePath() const { return config.aliases.cica() + QStringLiteral("/SOURCE.DB"); }
    QString categoryPath() const { return config.aliases.cica() + QStringLiteral("/CTGRY.DB"); }
    QString filesPath() const { return config.aliases.cica() + QStringLiteral("/FILES.DB"); }

    // SOURCE.DB with these records in this order, and empty CTGRY.DB and FILES.DB.
    bool createTables(const QList<Source> &sources)
    {
        TableFilesCatalogue cat(config.aliases);
        if (!cat.create(Table::Source) || !cat.create(Table::Category) || !cat.create(Table::Files)
            || !cat.open(Table::Source))
            return false;
        SourceTable table(cat);
        for (const Source &s : sources) {
            SourceRecord r = testing::sourceRecord(s.name, s.description, s.importName);
            r.selected = s.selected;
            if (!table.append(r))
                return false;
        }
        return true;
    }

    static QList<Source> three()
    {
        return {{"CICA/Windows", "CICA Windows Internet Site", "No", "cicaindx.txt"},
                {"SimTel/Win3", "SimTel Windows Archive", "Yes", "simtelix.txt"},
                {"Garbo/Windows", "Garbo Windows Collection", "No", "garboidx.txt"}};
    }

    // The stored values in the order all() gives them. A table that cannot be opened gives one
    // marker entry, which a comparison can tell from the empty list of a table without records.
    QStringList selectedValues()
    {
        TableFilesCatalogue cat(config.aliases);
        QStringList out;
        if (!cat.open(Table::Source))
            return {QStringLiteral("<no table>")};
        for (const SourceRecord &r : SourceTable(cat).all().value_or(std::vector<SourceRecord>{}))
            out << r.selected;
        return out;
    }

    bool stamp(const QString &name, const QString &elapsed, QDate date)
    {
        TableFilesCatalogue cat(config.aliases);
        if (!cat.open(Table::Source))
            return false;
        SourceTable table(cat);
        const auto r = table.findByName(name);
        // An unknown name gives false, and the check on r keeps r->id from being read then.
        return r && table.stampImport(r->id, elapsed, date);
    }

    // Two categories with two files each for every named source.
    bool fillRows(const QStringList &sourceNames)
    {
        TableFilesCatalogue cat(config.aliases);
        if (!cat.open(Table::Category) || !cat.open(Table::Files))
            return false;
        CategoryTable categories(cat);
        FileTable files(cat);
        for (const QString &source : sourceNames) {
            for (const QString &path : {QStringLiteral("/pub/a"), QStringLiteral("/pub/b")}) {
                if (!categories.put({source, QStringLiteral("Category ") + path, path, QString()}))
                    return false;
                for (const QString &file : {QStringLiteral("one.zip"), QStringLiteral("two.zip")}) {
                    if (!testing::addFile(files, testing::fileRecord(source, path, QDate(1995, 3, 1), file,
                                                                     QStringLiteral("A tool"))))
                        return false;
                }
            }
        }
        return true;
    }

    // "source: categories/files" for every source that has rows.
    QStringList rowCounts()
    {
        TableFilesCatalogue cat(config.aliases);
        if (!cat.open(Table::Category) || !cat.open(Table::Files))
            return {QStringLiteral("<no tables>")};
        // QMap iterates in key order, so the list is sorted by source name, whatever order the
        // rows were added in. After fillRows({"SimTel/Win3", "CICA/Windows"}) on empty tables it
        // is "CICA/Windows: 2/4", then "SimTel/Win3: 2/4".
        const QMap<QString, testing::SourceRows> counts = testing::rowsBySource(cat);
        QStringList out;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            out << QStringLiteral("%1: %2/%3").arg(it.key()).arg(it.value().categories).arg(it.value().files);
        return out;
    }
};

} // namespace menutest
