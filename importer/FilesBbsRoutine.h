#pragma once

#include "LineRoutine.h"

namespace tarnwick {

// BBS file lists: "NAME.EXT  description", or "name.zip  12/15/2010 06:34 PM
// 11258 Bytes" with the description on the indented lines after it. One
// list is one directory: the root the source's address names, its category
// named after the root's last part (the source's name when there is none).
class FilesBbsRoutine final : public ListingRoutine {
public:
    using ListingRoutine::ListingRoutine;

    bool handleLine(QStringView line) override;
    bool endInput() override { return flush(); }
    bool keepsRows() const override { return true; }
    QString formatName() const override { return QStringLiteral("files.bbs"); }

private:
    bool flush();

    bool pending_ = false; // a file waits for its continuation lines
    bool categoryPut_ = false;
    QString name_;
    QDate date_;
    QString description_;
};

} // namespace tarnwick
