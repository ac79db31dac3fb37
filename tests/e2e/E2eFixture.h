#pragma once

#include "browser/FileListModel.h"
#include "catalogue/files/TableFilesCatalogue.h"
#include "shared/Configuration.h"
#include "catalogue/Delivery.h"
#include "catalogue/files/SourceTable.h"
#include "runtime/testing/ScriptedRuntime.h"
#include "tests/support/TableChecks.h"
#include "tests/support/backends/Backends.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMap>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace e2e {

using namespace tarnwick;

using testing::readAll;

// A site of its own: the delivered catalogue (SOURCE.DB, the sample index
// files, empty CTGRY.DB and FILES.DB) in a temporary :cica:, an empty :priv:,
// and a configuration pointing at both. On the server backend the tables are
// those of the test cluster's emptied database instead, and :cica: holds
// only the sample index files.
struct Site {
    QTemporaryDir dir;
    Configuration config;
    testing::ScriptedRuntime scripted;
    Runtime rt = scripted.runtime();
    bool delivered = false;
    QString deliveryError;

    Site()
    {
        config.aliases = Aliases(dir.filePath(QStringLiteral("cica")), dir.filePath(QStringLiteral("priv")));
        config.archiveHost = defaultArchiveHost();
        config.ftpProgram = QStringLiteral("ws_ftp");
        // A named viewer, so the menu starts it with the path as its argument.
        config.textViewer = QStringLiteral("tarnwick-log-viewer");
        config.configFile = dir.filePath(QStringLiteral("tarnwick.ini"));
        // Every reading of the time of day is 65 seconds after the one before;
        // an import reads it at its start and at its end.
        scripted.clock.setStepSeconds(65);
        if (tarnwick::testing::currentBackend() == tarnwick::testing::Backend::Server) {
            const tarnwick::testing::FreshCatalogue fresh = tarnwick::testing::freshCatalogue(config.aliases, false);
            if (!fresh.store) {
                deliveryError = fresh.error;
                return;
            }
        }
        if (!QDir().mkpath(config.aliases.priv()))
            return;
        const tarnwick::Outcome delivery = deliverCatalogue(config.aliases);
        delivered = delivery.ok;
        deliveryError = delivery.error;
    }
    // Every scripted box came, and no modal window is left open.
    ~Site() { scripted.dialogs.verifyDone(); }

    QString path(Table table) const { return TableFilesCatalogue(config.aliases).path(table); }
    QString settingsFile() const { return config.aliases.settingsFile(); }
    QString transferLog() const { return config.aliases.transferLogFile(); }

    std::optional<SourceRecord> source(const QString &name) const
    {
        const std::unique_ptr<CatalogueStore> cat = openCatalogue(config.aliases);
        if (!cat->open(Table::Source))
            return std::nullopt;
        return cat->sourceByName(name).record();
    }

    // SOURCE as it stands: the table file's bytes, or every field of every
    // record on a server.
    QByteArray sourceState() const
    {
        if (config.aliases.catalogueServer().isEmpty())
            return readAll(path(Table::Source));
        const std::unique_ptr<CatalogueStore> cat = openCatalogue(config.aliases);
        QStringList rows;
        if (!cat->open(Table::Source))
            return "<no table>";
        for (const SourceRecord &r : cat->sources().value_or(std::vector<SourceRecord>{}))
            rows << QStringList{QString::number(r.id), r.sourceName, r.sourceDescription, r.selected,
                                r.lastImportDate.toString(Qt::ISODate), r.importElapsedTime, r.internetAddress,
                                r.importName, r.importRoutine, QString::number(r.importInterleave)}
                        .join(u'|');
        return rows.join(u'\n').toUtf8();
    }

    QStringList selectedValues() const
    {
        const std::unique_ptr<CatalogueStore> cat = openCatalogue(config.aliases);
        if (!cat->open(Table::Source))
            return {QStringLiteral("<no table>")};
        QStringList out;
        for (const SourceRecord &r : cat->sources().value_or(std::vector<SourceRecord>{}))
            out << r.sourceName + QLatin1Char('=') + r.selected;
        return out;
    }

    QMap<QString, testing::SourceRows> rowsInTableFiles() const
    {
        TableFilesCatalogue cat(config.aliases);
        if (!cat.open(Table::Category) || !cat.open(Table::Files))
            return {{QStringLiteral("<no tables: %1>").arg(cat.lastError()), {}}};
        return testing::rowsBySource(cat);
    }

    QMap<QString, testing::SourceRows> rowsOnServer() const
    {
        const std::unique_ptr<CatalogueStore> cat = openCatalogue(config.aliases);
        const auto categories = tarnwick::testing::querySql(*cat, {}, "SELECT \"Source Name\" FROM \"CTGRY\"");
        const auto files = tarnwick::testing::querySql(
            *cat, {}, "SELECT \"Source Name\", coalesce(\"Seen In Last Upload\"::text, '') FROM \"FILES\"");
        if (!categories.rows || !files.rows)
            return {{QStringLiteral("<no rows: %1>").arg(categories.error + files.error), {}}};
        QMap<QString, testing::SourceRows> rows;
        for (const QString &row : *categories.rows)
            ++rows[row].categories;
        for (const QString &row : *files.rows) {
            testing::SourceRows &n = rows[row.section(u'|', 0, 0)];
            ++n.files;
            if (row.section(u'|', 1) == u"0")
                ++n.fresh;
        }
        return rows;
    }

    // "source: categories/files/new files" for every source that has rows.
    QStringList rowCounts() const
    {
        const QMap<QString, testing::SourceRows> counts =
            config.aliases.catalogueServer().isEmpty() ? rowsInTableFiles() : rowsOnServer();
        QStringList out;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            out << QStringLiteral("%1: %2/%3/%4")
                       .arg(it.key())
                       .arg(it.value().categories)
                       .arg(it.value().files)
                       .arg(it.value().fresh);
        return out;
    }

    // What SQLite's own check says of a table's file; "ok" when it is whole.
    QString integrity(Table table) const { return testing::integrity(path(table)); }
};

// Acts on a window from inside the event loop that waits for it (the import
// form's wait, the browser's exec()): every pass of the loop asks `find`, and
// the first time it gives a visible window `action` runs on it. When the
// window should have been closed by the action but is still open, the test
// fails and the window is closed, so no wait is left hanging.
class WindowDriver {
public:
    WindowDriver(std::function<QWidget *()> find, std::function<void(QWidget *)> action,
                 QString what, bool actionCloses, int deadlineMs = 20000)
        : timer_(std::make_unique<QTimer>())
    {
        clock_.start();
        QObject::connect(timer_.get(), &QTimer::timeout, [this, find = std::move(find),
                                                         action = std::move(action),
                                                         what = std::move(what), actionCloses,
                                                         deadlineMs] {
            QPointer<QWidget> window = find();
            if (!window || !window->isVisible()) {
                if (clock_.hasExpired(deadlineMs)) {
                    timer_->stop();
                    QTest::qFail(qPrintable(what + QStringLiteral(" never showed")), __FILE__, __LINE__);
                }
                return;
            }
            timer_->stop();
            ran_ = true;
            action(window);
            if (actionCloses && window && window->isVisible()) {
                QTest::qFail(qPrintable(what + QStringLiteral(" was left open")), __FILE__, __LINE__);
                window->close();
            }
        });
        timer_->start(0);
    }

    WindowDriver(const WindowDriver &) = delete;
    WindowDriver &operator=(const WindowDriver &) = delete;

    bool ran() const { return ran_; }

private:
    std::unique_ptr<QTimer> timer_;
    QElapsedTimer clock_;
    bool ran_ = false;
};

// The active modal window with that object name.
inline std::function<QWidget *()> modalNamed(const QString &name)
{
    return [name]() -> QWidget * {
        QWidget *w = QApplication::activeModalWidget();
        return w && w->objectName() == name ? w : nullptr;
    };
}

// A visible top-level window of that class.
inline std::function<QWidget *()> windowOfClass(const char *className)
{
    return [className]() -> QWidget * {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits(className) && w->isVisible())
                return w;
        return nullptr;
    };
}

template<class T>
T *child(QWidget *window, const char *name)
{
    T *found = window ? window->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    if (!found)
        QTest::qFail(qPrintable(QStringLiteral("no control %1").arg(QLatin1String(name))), __FILE__, __LINE__);
    return found;
}

// One row of the browser's file list as the user sees it.
struct ShownFile {
    QString fileName;
    QString description;
    bool blue = false;
    friend bool operator==(const ShownFile &, const ShownFile &) = default;
};

inline bool isBlue(const QAbstractItemModel *model, int row, int column)
{
    const QVariant colour = model->data(model->index(row, column), Qt::ForegroundRole);
    return colour.isValid() && colour.value<QColor>() == QColor(0, 0, 255);
}

// The file list that is shown now. A row counts as blue when its description
// is drawn blue; the Seen column must agree.
inline QList<ShownFile> shownFiles(QTableView *view)
{
    QList<ShownFile> rows;
    const QAbstractItemModel *model = view->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        ShownFile f;
        f.fileName = model->index(r, FileListModel::FileNameColumn).data().toString();
        f.description = model->index(r, FileListModel::DescriptionColumn).data().toString();
        f.blue = isBlue(model, r, FileListModel::DescriptionColumn);
        if (f.blue != isBlue(model, r, FileListModel::SeenColumn))
            QTest::qFail(qPrintable(QStringLiteral("row %1: description and Seen differ in colour").arg(r)),
                         __FILE__, __LINE__);
        if (isBlue(model, r, FileListModel::FileNameColumn))
            QTest::qFail(qPrintable(QStringLiteral("row %1: file name drawn blue").arg(r)), __FILE__, __LINE__);
        rows << f;
    }
    return rows;
}

// Clicks every category of the open browser in turn and reads its files.
inline QMap<QString, QList<ShownFile>> browseEveryCategory(QWidget *browser)
{
    QMap<QString, QList<ShownFile>> shown;
    auto *list = child<QListWidget>(browser, "Category_List");
    auto *view = child<QTableView>(browser, "FILES");
    if (!list || !view)
        return shown;
    QAbstractItemModelTester tester(view->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *item = list->item(i);
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        shown.insert(item->text(), shownFiles(view));
    }
    return shown;
}

// Counts how often a window was hidden and shown again.
class VisibilityLog : public QObject {
public:
    explicit VisibilityLog(QWidget *window) { window->installEventFilter(this); }
    QStringList events;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            events << QStringLiteral("hide");
        else if (event->type() == QEvent::Show)
            events << QStringLiteral("show");
        return false;
    }
};

inline void click(QWidget *window, const char *name, Qt::KeyboardModifiers modifiers = {})
{
    if (auto *button = child<QAbstractButton>(window, name))
        QTest::mouseClick(button, Qt::LeftButton, modifiers);
}

} // namespace e2e
