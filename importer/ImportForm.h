#pragma once

#include "shared/Configuration.h"
#include "runtime/Runtime.h"

#include <QWidget>

#include <memory>

namespace tarnwick {

class ImportDriver;

// The import progress window. The menu writes the "Import" settings section,
// creates the form, calls start() and waits for finished().
class ImportForm : public QWidget {
    Q_OBJECT
public:
    ImportForm(Runtime &runtime, const Configuration &config, QWidget *parent = nullptr);
    ~ImportForm() override;

    // Runs the opening sequence and starts the work steps.
    void start();

    // True once the closing sequence has handed control back.
    bool isFinished() const;

    // The logic behind the window, for tests and the benchmark.
    ImportDriver &driver();

signals:
    // The closing sequence has reported, stamped SOURCE.DB and hidden the form.
    // Always delivered through the event loop, after start() has returned.
    void finished();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void userAbort();
    struct State;
    std::unique_ptr<State> d;
};

} // namespace tarnwick
