#pragma once

#include "catalogue/files/AnswerTable.h"
#include "catalogue/files/TableFilesCatalogue.h"
#include "shared/Configuration.h"

#include <QDate>
#include <QPageLayout>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace tarnwick::testing {

// A catalogue of real table files in its own temporary :cica: and :priv:.
class ReportFixture {
public:
    // Creates the folders and the three empty tables and opens them.
    bool setUp();

    QString cica() const { return dir_.filePath(QStringLiteral("cica")); }
    QString priv() const { return dir_.filePath(QStringLiteral("priv")); }
    QString path(const QString &name) const { return dir_.filePath(name); }
    Configuration &config() { return config_; }
    TableFilesCatalogue &catalogue() { return *catalogue_; }
    // A new connection, for example after a table file was replaced.
    void reconnect();

    bool addSource(const QString &name, const QString &description);
    bool addCategory(const QString &source, const QString &category, const QString &path);
    // seen == 1 adds the record and finds it again, as a second import would.
    bool addFile(const QString &source, const QString &path, const QDate &date,
                 const QString &fileName, int seen, const QString &description);

    // Fills one category with `count` files over a few dates, every third one new.
    bool addManyFiles(const QString &source, const QString &path, int count);
    // The answer table of the source's category "Desktop Utilities" with
    // `count` such files.
    std::unique_ptr<AnswerTable> desktopAnswer(const QString &source, int count, ReportSelection selection);

private:
    QTemporaryDir dir_;
    Configuration config_;
    std::unique_ptr<TableFilesCatalogue> catalogue_;
};

// A4 with half-inch margins, in points.
inline QPageLayout a4()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(36, 36, 36, 36),
                       QPageLayout::Point);
}

// "File Name|yyyy-MM-dd|seen" for every row of the answer table, in order.
QStringList answerRows(ReportAnswer &answer);

} // namespace tarnwick::testing
