#pragma once

#include "FormLauncher.h"

#include "catalogue/Configuration.h"
#include "runtime/Runtime.h"

namespace tarnwick {

// Opens the real import form and browser.
class QtFormLauncher final : public FormLauncher {
public:
    QtFormLauncher(Runtime &runtime, const Configuration &config) : rt_(runtime), config_(config) {}

    bool openImport(QString *error) override;
    bool openBrowser(const QString &title, QString *error) override;

private:
    Runtime &rt_;
    Configuration config_;
};

} // namespace tarnwick
