#pragma once

class QSplitter;
class QTableView;

namespace tarnwick {

class FileColumns;
class FileListModel;
struct Inches;

// The browser's file list, below the handle: the category's files a row
// each, chosen a whole row at a time, never edited, names shortened in the
// middle, the columns fitted to what they show.
struct FileListView {
    static FileListView build(QSplitter *splitter, FileListModel &model, const Inches &in);

    QTableView *view = nullptr;
    FileColumns *columns = nullptr;
};

} // namespace tarnwick
