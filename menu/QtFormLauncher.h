#pragma once

#include "FormLauncher.h"

#include "shared/Configuration.h"
#include "runtime/Runtime.h"

namespace tarnwick {

class FindIndexer;
struct FindRow;

// Opens the real import form and browser.
class QtFormLauncher final : public FormLauncher {
public:
    QtFormLauncher(Runtime &runtime, const Configuration &config) : rt_(runtime), config_(config) {}

    bool openImport() override;
    bool openBrowser(const QString &title) override;
    bool openFind() override;
    // Keeps Find in Catalogue's index current and tells its windows how far it is.
    void setFindIndexer(FindIndexer *indexer) { indexer_ = indexer; }

private:
    void openBrowserOn(const FindRow &row, QWidget *parent);

    Runtime &rt_;
    Configuration config_;
    FindIndexer *indexer_ = nullptr;
};

} // namespace tarnwick
