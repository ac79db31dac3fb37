/*
 * Builds the small catalogue that the report tests run on: real table files in a temporary folder,
 * written and read through the program's own table classes. setUp() has to succeed first, because
 * it makes the connection that the add methods use. Those methods then put in records,
 * desktopAnswer() goes on to build an answer table from them, and answerRows() turns such a table
 * into text that a test can compare.
 */
#include "ReportFixture.h"

#include "catalogue/files/CategoryTable.h"
#include "catalogue/files/FileTable.h"
#include "catalogue/files/SourceTable.h"
#include "catalogue/Transaction.h"

#include <QDir>

namespace tarnwick::testing {

bool ReportFixture::setUp()
{
    if (!dir_.isValid() || !QDir().mkpath(cica()) || !QDir().mkpath(priv()))
        return false;
    config_.aliases = Aliases(cica(), priv());
    config_.configFile = dir_.filePath(QStringLiteral("tarnwick.ini"));
    catalogue_ = std::make_unique<TableFilesCatalogue>(config_.aliases);
    for (Table table : {Table::Source, Table::Category, Table::Files}) {
        if (!catalogue_->create(table) || !catalogue_->open(table))
            return false;
    }
    return true;
}

// The old connection is destroyed here, so a reference taken from catalogue() earlier must not be
// used afterwards. Unlike setUp(), this calls no open().
void ReportFixture::reconnect()
{
    catalogue_ = std::make_unique<TableFilesCatalogue>(config_.aliases);
}

bool ReportFixture::addSource(const QString &name, const QString &description)
{
    SourceRecord record;
    record.sourceName = name;
    record.sourceDescription = description;
    record.selected = QStringLiteral("No");
    return SourceTable(*catalogue_).append(record);
}

bool ReportFixture::addCategory(const QString &source, const QString &category, const QString &path)
{
    return CategoryTable(*catalogue_).put({source, category, path, QStringLiteral("12/18/95 10:00")});
}

bool ReportFixture::addFile(const QString &source, const QString &path, const QDate &date,
                            const QString &fileName, int seen, const QString &description)
{
    FileTable files(*catalogue_);
    const FileRecord record{source, path, date, fileName, std::nullopt, description};
    if (files.markOrAdd(record) != FileTable::Mark::Added)
        return false;
    // The second markOrAdd() finds the record already there and marks it instead of adding it. Any
    // seen other than 0 gives this same single mark.
    return seen == 0 || files.markOrAdd(record) == FileTable::Mark::Marked;
}

bool ReportFixture::addManyFiles(const QString &source, const QString &path, int count)
{
    Transaction transaction(*catalogue_);
    if (!transaction)
        return false;
    FileTable files(*catalogue_);
    for (int i = 0; i < count; ++i) {
        // The dates run from 1 to 7 January 1995, so files 0 and 7 share one; the six-digit names
        // sort as text in number order.
        const FileRecord record{source, path, QDate(1995, 1, 1).addDays(i % 7),
                                QStringLiteral("file%1.zip").arg(i, 6, 10, QLatin1Char('0')),
                                std::nullopt,
                                QStringLiteral("Description of file number %1").arg(i)};
        if (files.markOrAdd(record) != FileTable::Mark::Added)
            return false;
        // Files 0, 3, 6 and so on are added once and stay new: a count of 100 gives 34 new files.
        if (i % 3 != 0 && files.markOrAdd(record) != FileTable::Mark::Marked)
            return false;
    }
    return transaction.commit();
}

std::unique_ptr<AnswerTable> ReportFixture::desktopAnswer(const QString &source, int count,
                                                        ReportSelection selection)
{
    addCategory(source, QStringLiteral("Desktop Utilities"), QStringLiteral("/pub/win3/desktop"));
    addManyFiles(source, QStringLiteral("/pub/win3/desktop"), count);
    auto answer = std::make_unique<AnswerTable>(catalogue());
    answer->build(source, QStringLiteral("Desktop Utilities"), selection);
    return answer;
}

QStringList answerRows(ReportAnswer &answer)
{
    QStringList rows;
    answer.read(1, [&](const AnswerRow &row) {
        // A row without a seen value ends in an empty field, which keeps it apart from 0.
        rows << QStringLiteral("%1|%2|%3")
                    .arg(row.fileName, dateKey(row.date),
                         row.seenInLastUpload ? QString::number(*row.seenInLastUpload) : QString());
        return true;
    });
    return rows;
}

} // namespace tarnwick::testing
