/*
 * Shows a running listing fetch purely by listening to a ListingFetchCommand's signals, so the
 * window never asks the command for its state. started fills both labels and brings the window up,
 * progress rewrites the lower label, and stopped and idle hide it. The button goes straight to the
 * command's cancel.
 */
#include "FetchProgressWindow.h"

#include "ListingFetchCommand.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarnwick {

namespace {
QString sizeText(qint64 bytes)
{
    // The traditional format counts in steps of 1024 but writes MB: 3145728 bytes give "3.0 MB".
    // The C locale keeps the decimal point the same on every desktop.
    return QLocale::c().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}
} // namespace

FetchProgressWindow::FetchProgressWindow(ListingFetchCommand &command, QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("fetchProgress"));
    setWindowTitle(ListingFetchCommand::windowTitle);
    setWindowModality(Qt::NonModal);
    auto *layout = new QVBoxLayout(this);
    source_ = new QLabel(this);
    source_->setObjectName(QStringLiteral("fetchSource"));
    // Plain text, so that a name or address holding markup characters is shown as it is written.
    source_->setTextFormat(Qt::PlainText);
    progress_ = new QLabel(this);
    progress_->setObjectName(QStringLiteral("fetchBytes"));
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("fetchCancel"));
    layout->addWidget(source_);
    layout->addWidget(progress_);
    layout->addWidget(cancel_, 0, Qt::AlignRight);
    setMinimumWidth(360);

    connect(cancel_, &QPushButton::clicked, &command, &ListingFetchCommand::cancel);
    connect(&command, &ListingFetchCommand::started, this, [this](const QString &name, const QString &address) {
        source_->setText(QStringLiteral("%1 from %2").arg(name, address));
        progress_->setText(QStringLiteral("Connecting..."));
        show();
        raise();
    });
    connect(&command, &ListingFetchCommand::progress, this, [this](qint64 received, qint64 total, double rate) {
        progress_->setText(progressText(received, total, rate));
    });
    connect(&command, &ListingFetchCommand::stopped, this, &QWidget::hide);
    connect(&command, &ListingFetchCommand::idle, this, &QWidget::hide);
}

QString FetchProgressWindow::progressText(qint64 received, qint64 total, double bytesPerSecond)
{
    QString text = sizeText(received);
    // A negative total means the size is not known.
    if (total >= 0)
        text += QStringLiteral(" of ") + sizeText(total);
    if (bytesPerSecond > 0)
        text += QStringLiteral(", ") + sizeText(qint64(bytesPerSecond)) + QStringLiteral("/s");
    return text;
}

} // namespace tarnwick
