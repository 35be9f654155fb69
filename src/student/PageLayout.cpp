/*
 * Nests the box's row in a column layout installed on the page, which must not have a layout yet.
 */
#include "PageLayout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

void centreBoxOnPage(QWidget *page, QWidget *box)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(box, 3);
    row->addStretch();
    auto *layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addLayout(row);
    layout->addStretch(2);
}
