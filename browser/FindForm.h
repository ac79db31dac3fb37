#pragma once

#include "shared/Configuration.h"
#include "FindCommands.h"
#include "runtime/Runtime.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;
class QTimer;
class QToolButton;

namespace tarnwick {

class FindIndexer;
class FindResultModel;
class FindWorker;
struct FindAnswer;

// The Find in Catalogue window: a search over every source and category at
// once. The results follow the fields: a short pause after typing (each key
// puts the pending search off, so only the last text is searched), at once
// on Enter and on every filter or Order change. The search runs on the
// window's worker: the status line says "Searching…" until its answer comes,
// and a new search supersedes the one running, whose answer never shows.
// Enter or a double-click on a result opens it (what that does is the
// opener's: the browser shows the file); a result's context menu holds its
// commands.
class FindForm : public QDialog {
    Q_OBJECT
public:
    FindForm(Runtime &runtime, const Configuration &config, FindIndexer *indexer,
             QWidget *parent = nullptr);
    ~FindForm() override;

    using Opener = std::function<void(const FindRow &row)>;
    void setOpener(Opener opener) { opener_ = std::move(opener); }

    static constexpr int typingPause = 300; // ms

    // Starts the search of the fields; its results come later (searched()).
    void runSearch();
    void openCurrent();
    FindResultModel &results() { return *model_; }
    // A search was asked and its answer is still to come.
    bool isSearching() const { return searching_; }
    static QString searchingText();

signals:
    // A search's results are shown (tests count them).
    void searched();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    std::optional<FindRow> currentRow() const;
    void answered(const FindAnswer &answer);
    void addressRead(const QString &sourceName, const QString &address);
    void indexingChanged(bool indexing);
    void restoreState();
    void rowMenu(const QPoint &at);
    void showRowMenu(const QModelIndex &index, const QPoint &at);
    void copyToClipboard(bool wholePath);
    void fitColumns();
    void sortChanged(int column, Qt::SortOrder order);

    std::unique_ptr<FindCommands> commands_;
    std::unique_ptr<FindWorker> worker_;
    std::unique_ptr<FindResultModel> model_;
    quint64 pending_ = 0; // the search whose answer is awaited
    FindCommands::Prepared prepared_;
    bool searching_ = false;
    std::optional<FindRow> ftpRow_; // the row FTP waits on its source's address for
    Opener opener_;
    bool lastWasPartial_ = false;
    QLineEdit *text_ = nullptr;
    QComboBox *source_ = nullptr;
    QCheckBox *onlyNew_ = nullptr;
    QLineEdit *from_ = nullptr;
    QLineEdit *to_ = nullptr;
    QComboBox *order_ = nullptr;
    QTableView *table_ = nullptr;
    QLabel *status_ = nullptr;
    QToolButton *log_ = nullptr;
    QToolButton *ftp_ = nullptr;
    QTimer *typing_ = nullptr;
    QString settingsFile_;
    bool columnsMoved_ = false; // the user sized a column: no longer fitted
    bool fitting_ = false;
    int sortColumn_ = -1; // -1: the Order
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

} // namespace tarnwick
