#pragma once

#include "catalogue/files/FindKeys.h"

#include <optional>
#include <vector>

namespace tarnwick {

// A part's keys in FILES.DB's key order (path, date text, name, byte by
// byte), for the catch-up to walk beside the table. The keys are read once
// into one buffer and sorted here; the blocks keep them in id order.
class FindKeyOrder {
public:
    static std::optional<FindKeyOrder> read(Database &db, const FindIndex::Part &part, FindStreamError &error);

    std::size_t size() const { return rows_.size(); }
    qint64 id(std::size_t i) const { return rows_[i].id; }
    bool fresh(std::size_t i) const { return rows_[i].fresh; }
    // Below, at or above zero as the file's key comes before the i-th key,
    // is it, or comes after it.
    int fileAgainst(std::size_t i, QByteArrayView path, QByteArrayView date, QByteArrayView name) const;

private:
    struct Row {
        qint64 id;
        qsizetype text; // in text_: the date text, then the name
        quint32 path;   // in paths_
        quint32 nameSize;
        quint32 dateSize;
        bool fresh;
    };
    QByteArrayView date(const Row &row) const { return QByteArrayView(text_).sliced(row.text, row.dateSize); }
    QByteArrayView name(const Row &row) const
    {
        return QByteArrayView(text_).sliced(row.text + row.dateSize, row.nameSize);
    }

    std::vector<QByteArray> paths_; // ascending
    QByteArray text_;
    std::vector<Row> rows_;
};

} // namespace tarnwick
