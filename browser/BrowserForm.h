#pragma once

#include "shared/Configuration.h"
#include "runtime/Runtime.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace tarnwick {

struct FindRow;
class FileDownloader;
class FindForm;
class FindIndexer;
struct ReportRequest;
class SearchPrompts;

// The catalogue browser. The menu writes the "View" settings section, creates
// the form, calls openBrowser(); when that returns true it sets the title and runs
// exec(), which returns when `OK` is pressed or the window is closed.
class BrowserForm : public QDialog {
    Q_OBJECT
public:
    BrowserForm(Runtime &runtime, const Configuration &config, QWidget *parent = nullptr);
    ~BrowserForm() override;

    // The opening steps. False when the browser closed itself (no source in
    // the settings); the "Error" box has then been shown.
    bool openBrowser();

    // Where the report command goes; the real ReportCommand unless replaced.
    using ReportRunner = std::function<void(const ReportRequest &, QWidget *browserWindow)>;
    void setReportRunner(ReportRunner runner);
    // Who asks the Search command's questions; the pop-up menu and the
    // locate-value dialog unless replaced. The form does not own it.
    void setSearchPrompts(SearchPrompts *prompts);

    // Find in Catalogue (the Search pop-up's last entry, Ctrl+Shift+F) opens
    // beside the browser; its results open here.
    void setFindIndexer(FindIndexer *indexer);
    void openFind();
    FindForm *findWindow() const;
    // The Download command's fetcher, which says when a download ends.
    FileDownloader *downloader() const;
    // Shows the file's source and category with the file current; false
    // when the file is not in the catalogue's lists any more.
    bool showFile(const FindRow &row);

    // The report flags as the last release on `reportButton` left them.
    bool wasShiftDown() const;
    bool wasControlDown() const;

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sourceChange(const QString &description);
    void categoryClick(const QString &categoryName);
    void makeCurrent(int row, int column);
    void runSearch();
    void runLocateNext();
    void runReport();
    void setHelp(const QString &text);

    struct State;
    std::unique_ptr<State> d;
};

} // namespace tarnwick
