#pragma once

class QListWidget;
class QSplitter;

namespace tarnwick {

struct Inches;

// The browser's category band, above the file list's handle: the caption and
// the list of the source's categories, one line each.
QListWidget *buildCategoryBand(QSplitter *splitter, const Inches &in);

} // namespace tarnwick
