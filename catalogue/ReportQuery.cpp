/*
 * Builds the SQL that selects a report's rows and the SQL that counts them. Both take their joins
 * and conditions from joinedRows(), so they cover the same rows.
 */
#include "catalogue/ReportQuery.h"

namespace tarnwick {

namespace {
QByteArray joinedRows(ReportSelection selection, const ReportDialect &d)
{
    // The source parameter stands before the category's in the text, which matters to a dialect
    // with positional placeholders.
    QByteArray sql = QByteArray(" FROM ") + d.sourceTable + " AS s"
        + " JOIN " + d.categoryTable + " AS c ON c.\"Source Name\" = s.\"Source Name\""
        + " JOIN " + d.filesTable + " AS f ON f.\"Source Name\" = c.\"Source Name\""
        + " AND f.\"Path Name\" = c.\"Path Name\""
        + " WHERE s.\"Source Name\" = " + d.sourceParameter
        + " AND c.\"Category Name\" = " + d.categoryParameter;
    // A blank (NULL) value does not equal 0, so such files are left out.
    if (selection == ReportSelection::NewFiles)
        sql += " AND f.\"Seen In Last Upload\" = 0";
    return sql;
}
} // namespace

QByteArray reportQuery(ReportSelection selection, const ReportDialect &d)
{
    const QByteArray sql = QByteArray(d.rowsDistinctByKeys ? "SELECT" : "SELECT DISTINCT")
        + " s.\"Source Description\", c.\"Category Name\", c.\"Path Name\", f.\"Date\","
          " f.\"File Name\", f.\"Seen In Last Upload\", f.\"Description\""
        + joinedRows(selection, d);
    // Every selected column is in the ORDER BY, so ties cannot change order between runs. New
    // files sort by name before date, other reports by date first.
    if (selection == ReportSelection::NewFiles)
        return sql + " ORDER BY f.\"File Name\", f.\"Description\", s.\"Source Description\","
                     " c.\"Category Name\", c.\"Path Name\", f.\"Date\", f.\"Seen In Last Upload\"";
    return sql + " ORDER BY f.\"Date\", f.\"File Name\", f.\"Description\", s.\"Source Description\","
                 " c.\"Category Name\", c.\"Path Name\", f.\"Seen In Last Upload\"";
}

QByteArray reportCountQuery(ReportSelection selection, const ReportDialect &d)
{
    return "SELECT count(*)" + joinedRows(selection, d);
}

} // namespace tarnwick
