#pragma once

#include "LineRoutine.h"

#include <QList>

namespace tarnwick {

// The IF Archive's Master-Index: "# dir:" starts a directory, "## name" an
// entry in it (a name with "/" lies deeper), "key: value" lines right after
// it are metadata, the paragraphs after them up to the next "##", "#" or
// dashed line its description, made plain text from Markdown. An entry
// without a dot in its last part may be a directory: such entries wait for
// the end of the list, and those that turn out to have a "# dir:" of their
// own are left out.
class MasterIndexRoutine final : public ListingRoutine {
public:
    using ListingRoutine::ListingRoutine;

    bool handleLine(QStringView line) override;
    bool endInput() override;
    bool keepsRows() const override { return true; }
    QString formatName() const override { return QStringLiteral("master-index"); }

private:
    struct Entry {
        QString dir; // as the list names it, "if-archive/games/old"
        QString name;
        QString description;
    };
    bool endEntry();
    bool write(const Entry &entry);

    QString dir_;
    bool inEntry_ = false;
    bool inMetadata_ = false;
    Entry entry_;
    QList<Entry> undotted_;
    QSet<QString> dirs_;         // every "# dir:" so far
    QSet<QString> deeperNames_;  // files named from a directory above theirs
    QString pathDir_;            // the directory of the last file written
    QString path_;               // and its host path
};

// Markdown made readable as plain text: links as their text, autolinks as
// their address, emphasis and code marks and quote marks left out.
QString plainFromMarkdown(QStringView text);
void appendPlainFromMarkdown(QString &out, QStringView text);

} // namespace tarnwick
