/*
 * Builds a small catalogue on disk for a browser test and opens browser forms on it. The
 * constructor lays out the directories and creates the three tables; a test then adds sources and
 * categories, and openForm() writes the "View" section before it constructs the form. The adding
 * methods each open a catalogue of their own and let it go on return, so the fixture holds no
 * table open between calls. Form and helpers share the paths in config, all of them inside the
 * temporary directory.
 */
#pragma once

#include "browser/BrowserForm.h"
#include "catalogue/files/TableFilesCatalogue.h"
#include "catalogue/files/CategoryTable.h"
#include "shared/Configuration.h"
#include "catalogue/files/FileTable.h"
#include "catalogue/files/SourceTable.h"
#include "catalogue/Transaction.h"
#include "runtime/testing/ScriptedRuntime.h"
#include "shared/Settings.h"
#include "tests/support/Records.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace tarnwick::testing {

// An empty date is allowed; addCategory() passes the text through dateFromKey() either way.
struct FileRow {
    const char *date; // yyyy-MM-dd or ""
    QString name;
    QString description;
    bool isNew;
};

// A catalogue of its own in a temporary directory: the sources, categories
// and files a test names, written through the catalogue layer, and the
// "View" section as the menu writes it.
class BrowserFixture {
public:
    BrowserFixture()
    {
        QDir(dir.path()).mkpath(QStringLiteral("cica"));
        QDir(dir.path()).mkpath(QStringLiteral("priv"));
        config.aliases = Aliases(dir.filePath(QStringLiteral("cica")), dir.filePath(QStringLiteral("priv")));
        config.ftpProgram = QStringLiteral("ws_ftp");
        config.configFile = dir.filePath(QStringLiteral("tarnwick.ini"));
        TableFilesCatalogue catalogue(config.aliases);
        // After the first failure the remaining tables are not tried. The result is kept in
        // create_ok for the test's init() to check.
        for (Table t : {Table::Source, Table::Category, Table::Files})
            create_ok = create_ok && catalogue.create(t);
    }

    // A failed QVERIFY is recorded against the running test but by default returns from this
    // helper only, so the test function itself goes on.
    void addSource(const QString &name, const QString &description, const QString &address)
    {
        TableFilesCatalogue catalogue(config.aliases);
        QVERIFY(catalogue.open(Table::Source));
        SourceRecord r = sourceRecord(name, description);
        r.internetAddress = address;
        r.selected = QStringLiteral("No");
        QVERIFY(SourceTable(catalogue).append(r));
    }

    void addCategory(const QString &source, const QString &name, const QString &path,
                     const QString &modified, const QList<FileRow> &files = {})
    {
        TableFilesCatalogue catalogue(config.aliases);
        QVERIFY(catalogue.open(Table::Category) && catalogue.open(Table::Files));
        // The category and its files are written in one transaction. A check that fails on the way
        // returns before commit() is reached.
        Transaction transaction(catalogue);
        QVERIFY(transaction);
        QVERIFY(CategoryTable(catalogue).put({source, name, path, modified}));
        FileTable table(catalogue);
        for (const FileRow &f : files)
            QVERIFY(addFile(table, fileRecord(source, path, dateFromKey(QString::fromLatin1(f.date)), f.name,
                                              f.description),
                            f.isNew));
        QVERIFY(transaction.commit());
    }

    bool writeView(const QString &name, const QString &description)
    {
        return writeViewINI(config.aliases.settingsFile(), QStringLiteral("View"), name, description);
    }

    QByteArray transferLog() const { return readAll(config.aliases.transferLogFile()); }

    // The browser as the menu opens it for this source: the "View" section
    // written first, unless the description is null.
    std::unique_ptr<BrowserForm> openForm(const QString &description, const QString &name)
    {
        // Null and empty differ here: an empty description still writes the section, while a null
        // one leaves the settings file as it is and name unused.
        if (!description.isNull())
            writeView(name, description);
        // The form is only constructed; calling openBrowser() is left to the caller.
        auto form = std::make_unique<BrowserForm>(runtime, config);
        form->setWindowTitle(description);
        return form;
    }

    QTemporaryDir dir;
    Configuration config;
    ScriptedRuntime scripted;
    // Must stay below scripted, since members are initialised in the order they are declared and
    // this one is made from it.
    Runtime runtime = scripted.runtime();
    bool create_ok = true;
};

} // namespace tarnwick::testing
