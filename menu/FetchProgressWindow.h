#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tarnwick {

class ListingFetchCommand;

// The small window beside the menu while a listing is fetched: which source,
// how far, how fast, and Cancel. Not modal: the menu goes on meanwhile.
class FetchProgressWindow : public QWidget {
    Q_OBJECT
public:
    FetchProgressWindow(ListingFetchCommand &command, QWidget *parent = nullptr);

    // "1.5 MB of 3.0 MB, 250 KB/s"; the size only when the server said it.
    static QString progressText(qint64 received, qint64 total, double bytesPerSecond);

private:
    QLabel *source_ = nullptr;
    QLabel *progress_ = nullptr;
    QPushButton *cancel_ = nullptr;
};

} // namespace tarnwick
