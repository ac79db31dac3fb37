#pragma once

#include "catalogue/Configuration.h"
#include "catalogue/FindSearch.h"
#include "runtime/Runtime.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;

namespace tarnwick {

class FindCommands;
class FindIndexer;
class FindResultModel;

// The Find in Catalogue window: a search over every source and category at
// once. Enter in a field searches; Enter or a double-click on a result opens
// it (what that does is the opener's: the browser shows the file).
class FindForm : public QDialog {
    Q_OBJECT
public:
    FindForm(Runtime &runtime, const Configuration &config, FindIndexer *indexer,
             QWidget *parent = nullptr);
    ~FindForm() override;

    using Opener = std::function<void(const FindRow &row)>;
    void setOpener(Opener opener) { opener_ = std::move(opener); }

    void runSearch();
    void openCurrent();
    FindResultModel &results() { return *model_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::optional<FindRow> currentRow() const;
    void indexingChanged(bool indexing);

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
};

} // namespace tarnwick
