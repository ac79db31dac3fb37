#pragma once

#include "catalogue/Catalogue.h"
#include "catalogue/CategoryTable.h"
#include "catalogue/Configuration.h"
#include "catalogue/FileTable.h"
#include "catalogue/SourceTable.h"
#include "catalogue/Transaction.h"
#include "runtime/testing/ScriptedRuntime.h"
#include "shared/Settings.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace tarnwick::testing {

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
        Catalogue catalogue(config.aliases);
        for (Table t : {Table::Source, Table::Category, Table::Files})
            create_ok = create_ok && catalogue.create(t);
    }

    void addSource(const QString &name, const QString &description, const QString &address)
    {
        Catalogue catalogue(config.aliases);
        QVERIFY(catalogue.open(Table::Source));
        SourceRecord r;
        r.sourceName = name;
        r.sourceDescription = description;
        r.internetAddress = address;
        r.selected = QStringLiteral("No");
        QVERIFY(SourceTable(catalogue).append(r));
    }

    void addCategory(const QString &source, const QString &name, const QString &path,
                     const QString &modified, const QList<FileRow> &files = {})
    {
        Catalogue catalogue(config.aliases);
        QVERIFY(catalogue.open(Table::Category) && catalogue.open(Table::Files));
        Transaction transaction(catalogue);
        QVERIFY(transaction);
        QVERIFY(CategoryTable(catalogue).put({source, name, path, modified}));
        FileTable table(catalogue);
        for (const FileRow &f : files) {
            FileRecord r;
            r.sourceName = source;
            r.pathName = path;
            r.date = dateFromKey(QString::fromLatin1(f.date));
            r.fileName = f.name;
            r.description = f.description;
            QCOMPARE(table.markOrAdd(r), FileTable::Mark::Added);
            if (!f.isNew)
                QCOMPARE(table.markOrAdd(r), FileTable::Mark::Marked);
        }
        QVERIFY(transaction.commit());
    }

    bool writeView(const QString &name, const QString &description)
    {
        return writeViewINI(config.aliases.settingsFile(), QStringLiteral("View"), name, description);
    }

    QByteArray transferLog() const
    {
        QFile file(config.aliases.transferLogFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    Configuration config;
    ScriptedRuntime scripted;
    Runtime runtime = scripted.runtime();
    bool create_ok = true;
};

} // namespace tarnwick::testing
