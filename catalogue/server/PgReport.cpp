/*
 * Streams a report's rows from the server to a callback, without gathering the whole answer first.
 * read() settles the catalogue, sends the query on the catalogue's own connection in libpq's
 * single-row mode, and turns each row into an AnswerRow for `add`. Errors met on the way are
 * handed to the catalogue, and fail() copies its text from there.
 */
#include "catalogue/server/PgReport.h"

#include "catalogue/DateKey.h"
#include "catalogue/ReportQuery.h"
#include "catalogue/server/PgCatalogue.h"
#include "catalogue/server/PgMessage.h"
#include "catalogue/server/PgSchema.h"

namespace tarnwick {

namespace {
constexpr ReportDialect serverTables = {"\"SOURCE\"", "\"CTGRY\"", "\"FILES\"", "$1", "$2", false};

QString text(PGresult *result, int column)
{
    // Row 0 is enough, as each result read here holds one row. A null column comes out as an empty
    // string.
    return QString::fromUtf8(PQgetvalue(result, 0, column), PQgetlength(result, 0, column));
}
} // namespace

bool PgReportRows::fail()
{
    lastError_ = cat_.lastError();
    return false;
}

bool PgReportRows::read(const QString &sourceName, const QString &categoryName, ReportSelection selection,
                        const std::function<bool(const AnswerRow &)> &add)
{
    lastError_.clear();
    if (!cat_.settle())
        return fail();
    const QByteArray sql = reportQuery(selection, serverTables);
    const QByteArray source = sourceName.toUtf8();
    const QByteArray category = categoryName.toUtf8();
    const char *values[] = {source.constData(), category.constData()};
    PGconn *conn = cat_.connection().handle();
    // Single-row mode must be asked for right after sending, before the first PQgetResult(). If
    // only that step fails the query is already under way, so its results are drained before
    // returning.
    if (!conn || PQsendQueryParams(conn, sql.constData(), 2, nullptr, values, nullptr, nullptr, 0) != 1
        || PQsetSingleRowMode(conn) != 1) {
        cat_.fail(conn ? pg::serverMessage(PQerrorMessage(conn)) : QStringLiteral("not connected"));
        if (conn)
            while (PGresult *left = PQgetResult(conn))
                PQclear(left);
        return fail();
    }
    bool stored = true;
    QString failure;
    AnswerRow row;
    while (PGresult *result = PQgetResult(conn)) {
        const pg::Result owned(result);
        if (owned.status() == PGRES_SINGLE_TUPLE) {
            if (!stored)
                continue; // read to the end, so the connection is free again
            row.sourceDescription = text(result, 0);
            row.categoryName = text(result, 1);
            row.pathName = text(result, 2);
            row.date = dateFromKey(pg::dateKeyFromServer(QByteArray(PQgetvalue(result, 0, 3))));
            row.fileName = text(result, 4);
            // A null flag stays distinct from 0.
            row.seenInLastUpload = PQgetisnull(result, 0, 5)
                ? std::nullopt
                : std::optional<int>(QByteArray(PQgetvalue(result, 0, 5)).toInt());
            row.description = text(result, 6);
            stored = add(row);
        } else if (!owned.ok() && failure.isEmpty()) {
            failure = owned.lastError();
        }
    }
    // A server error outranks a refusal by `add`. When `add` alone refused, read() returns false
    // with lastError_ still empty, which tells the two cases apart.
    if (!failure.isEmpty()) {
        cat_.fail(failure);
        return fail();
    }
    return stored;
}

} // namespace tarnwick
