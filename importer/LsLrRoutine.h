#pragma once

#include "LineRoutine.h"

#include <QHash>

namespace tarnwick {

// `ls -lR` listings: blocks of one directory each ("./dir:", "total N",
// entry lines, a blank line). Regular files are files; a directory with
// files is a category named as the listing names it ("/" for the top); links,
// devices and sockets are skipped. Descriptions come from the directory's
// 00Index, 00index.txt or Index file when it lies beside the listing, in a
// folder of the directory's name.
class LsLrRoutine final : public ListingRoutine {
public:
    using ListingRoutine::ListingRoutine;

    bool handleLine(QStringView line) override;
    QString formatName() const override { return QStringLiteral("ls-lR"); }

private:
    void startBlock(QStringView dir);
    void readDescriptions();

    QString dir_;                        // the block's directory as the listing names it
    bool blockUsed_ = false;             // its category is put and its descriptions read
    QString path_;                       // its path on the host
    QHash<QString, QString> descriptions_; // the block's, by file name
    bool limitKnown_ = false;
    QDate timeLimit_; // no "HH:MM" date is later
};

// A line of "name - description" files (continuations indented) read into
// a table by name.
QHash<QString, QString> readIndexDescriptions(QStringView text);

} // namespace tarnwick
