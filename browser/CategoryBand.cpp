#include "CategoryBand.h"

#include "Inches.h"

#include "widgets/Eliding.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>

namespace tarnwick {

QListWidget *buildCategoryBand(QSplitter *splitter, const Inches &in)
{
    auto *band = new QWidget(splitter);
    band->setObjectName(QStringLiteral("categoryBand"));
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel(
        QStringLiteral("Category: \nSelect from this list.  Click on item to display file list."), band);
    caption->setObjectName(QStringLiteral("categoryCaption"));
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    caption->setFixedSize(in.x(1.25), in.y(0.8));
    row->addWidget(caption);
    auto *list = new QListWidget(band);
    list->setObjectName(QStringLiteral("Category_List"));
    list->setAccessibleName(QStringLiteral("Categories"));
    list->setMinimumWidth(in.x(4.6));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // long names are shortened
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setItemDelegate(new ElidingItemDelegate(list));
    // Every item is one line of the same font: the list lays out tens of
    // thousands of categories without measuring each name.
    list->setUniformItemSizes(true);
    caption->setBuddy(list);
    row->addWidget(list, 1);
    row->setAlignment(caption, Qt::AlignTop);
    return list;
}

} // namespace tarnwick
