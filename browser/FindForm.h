#pragma once

#include "shared/Configuration.h"
#include "catalogue/FindSearch.h"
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

class FindCommands;
class FindIndexer;
class FindResultModel;

// The Find in Catalogue window: a search over every source and category at
// once. The results follow the fields: a short pause after typing (each key
// puts the pending search off, so only the last text is searched), at once
// on Enter and on every filter or Order change. Enter or a double-click on a
// result opens it (what that does is the opener's: the browser shows the
// file); a result's context menu holds its commands.
class FindForm : public QDialog {
    Q_OBJECT
public:
    FindForm(Runtime &runtime, const Configuration &config, FindIndexer *indexer,
             QWidget *parent = nullptr);
    ~FindForm() override;

    using Opener = std::function<void(const FindRow &row)>;
    void setOpener(Opener opener) { opener_ = std::move(opener); }

    static constexpr int typingPause = 300; // ms

    void runSearch();
    void openCurrent();
    FindResultModel &results() { return *model_; }

signals:
    // A search ran (tests count them).
    void searched();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    std::optional<FindRow> currentRow() const;
    void indexingChanged(bool indexing);
    void restoreState();
    void rowMenu(const QPoint &at);
    void showRowMenu(const QModelIndex &index, const QPoint &at);
    void copyToClipboard(bool wholePath);
    void fitColumns();
    void sortChanged(int column, Qt::SortOrder order);

    Aliases aliases_; // for the answer on an empty catalogue
    std::unique_ptr<FindCommands> commands_;
    std::unique_ptr<FindResultModel> model_;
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
