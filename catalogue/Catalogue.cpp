#include "Catalogue.h"

#include "Schema.h"

#include <QFileInfo>

namespace tarnwick {

namespace {
int slot(Table table)
{
    return static_cast<int>(table);
}

QString problemText(int code)
{
    switch (code & 0xff) {
    case SQLITE_NOTADB:
        return QStringLiteral("the file is not a database");
    case SQLITE_CORRUPT:
        return QStringLiteral("the database file is damaged");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("the table is locked by another program");
    case SQLITE_CANTOPEN:
        return QStringLiteral("the file cannot be opened");
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_READONLY:
        return QStringLiteral("access to the file is denied");
    case SQLITE_IOERR:
        return QStringLiteral("the file cannot be read");
    default:
        return {};
    }
}
} // namespace

QString tableFileName(Table table)
{
    return QString::fromLatin1(tableName(table)) + QStringLiteral(".DB");
}

const char *tableSchemaName(Table table)
{
    switch (table) {
    case Table::Source:
        return "source";
    case Table::Category:
        return "ctgry";
    case Table::Files:
        return "files";
    }
    return "";
}

Catalogue::Catalogue(const Aliases &aliases) : aliases_(aliases)
{
    db_.open(QStringLiteral(":memory:"),
             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
}

Catalogue::~Catalogue()
{
    if (inTransaction())
        commit();
}

QString Catalogue::path(Table table) const
{
    return aliases_.filePath(QStringLiteral(":cica:"), tableFileName(table));
}

bool Catalogue::isOpen(Table table) const
{
    return open_[slot(table)];
}

bool Catalogue::open(Table table)
{
    if (isOpen(table))
        return true;
    const QString file = path(table);
    auto fail = [&](const QString &problem) {
        lastError_ = QStringLiteral("%1: %2.").arg(file, problem);
        return false;
    };
    if (aliases_.cica().isEmpty())
        return fail(QStringLiteral("no :cica: directory is configured"));
    const QFileInfo info(file);
    if (!info.exists())
        return fail(QStringLiteral("the file does not exist"));
    if (!info.isFile())
        return fail(QStringLiteral("this is not a file"));
    if (!info.isReadable())
        return fail(QStringLiteral("the file cannot be read"));

    const QByteArray schema = tableSchemaName(table);
    Statement attach = db_.prepare("ATTACH DATABASE ?1 AS ?2");
    attach.bind(1, existingFileUri(file)).bind(2, schema);
    if (!attach.run()) {
        const QString why = problemText(db_.errorCode());
        return fail(why.isEmpty() ? db_.errorText() : why);
    }

    // ATTACH reads nothing yet; a first look tells a damaged or foreign file.
    const QByteArray probe = "SELECT " + QByteArray(tableFields(table)) + " FROM " + schema + "."
        + tableName(table) + " LIMIT 0";
    Statement check = db_.prepare(probe.constData());
    int rc = check.valid() ? check.step() : db_.errorCode();
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        QString why = problemText(db_.errorCode());
        if (why.isEmpty())
            why = QStringLiteral("the file holds no valid %1 table (%2)")
                      .arg(QLatin1String(tableName(table)), db_.errorText());
        check = Statement();
        Statement detach = db_.prepare("DETACH DATABASE ?1");
        detach.bind(1, schema).run();
        return fail(why);
    }
    open_[slot(table)] = true;
    lastError_.clear();
    return true;
}

void Catalogue::close(Table table)
{
    if (!isOpen(table))
        return;
    if (inTransaction())
        commit();
    Statement detach = db_.prepare("DETACH DATABASE ?1");
    detach.bind(1, QByteArray(tableSchemaName(table))).run();
    open_[slot(table)] = false;
}

bool Catalogue::create(Table table)
{
    const QString file = path(table);
    if (QFileInfo::exists(file))
        return true;
    Database fresh;
    if (!fresh.open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) {
        lastError_ = QStringLiteral("%1: the file cannot be created (%2).").arg(file, fresh.errorText());
        return false;
    }
    if (!fresh.exec(tableDefinition(table))) {
        lastError_ = QStringLiteral("%1: the table cannot be created (%2).").arg(file, fresh.errorText());
        return false;
    }
    return true;
}

bool Catalogue::begin()
{
    // IMMEDIATE takes the write lock at once, so a second program waits for it
    // (up to the busy timeout) instead of failing half-way through a step.
    if (db_.exec("BEGIN IMMEDIATE"))
        return true;
    lastError_ = db_.errorText();
    return false;
}

bool Catalogue::commit()
{
    if (!inTransaction())
        return true;
    if (db_.exec("COMMIT"))
        return true;
    lastError_ = db_.errorText();
    return false;
}

bool Catalogue::rollback()
{
    if (!inTransaction())
        return true;
    return db_.exec("ROLLBACK");
}

bool Catalogue::inTransaction() const
{
    return db_.isOpen() && sqlite3_get_autocommit(db_.handle()) == 0;
}

} // namespace tarnwick
