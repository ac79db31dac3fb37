#pragma once

#include "catalogue/Configuration.h"
#include "runtime/Runtime.h"

#include <QDialog>

#include <memory>

namespace tarnwick {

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

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace tarnwick
