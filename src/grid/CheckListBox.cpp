/*
 * Gives items their check box when the model reports new rows, so it does not matter by which call
 * they were added. The state codes run in item order, character i for item i, so a stored string
 * fits only a list with the same order of items. checkedCount reads the same states but leaves the
 * grey ones out.
 */
#include "CheckListBox.h"

CheckListBox::CheckListBox(QWidget *parent) : QListWidget(parent)
{
    connect(model(), &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex &, int first, int last) { makeCheckable(first, last); });
}

QString CheckListBox::stateCodes() const
{
    QString codes;
    codes.reserve(count());
    for (int i = 0; i < count(); ++i) {
        switch (item(i)->checkState()) {
        case Qt::Unchecked:
            codes += u'0';
            break;
        case Qt::PartiallyChecked:
            codes += u'1';
            break;
        case Qt::Checked:
            codes += u'2';
            break;
        }
    }
    return codes;
}

void CheckListBox::setStateCodes(QStringView codes)
{
    // Codes "02" on three items: the first becomes unchecked, the second checked, the third stays
    // as it was.
    const int loaded = int(qMin(codes.size(), qsizetype(count())));
    for (int i = 0; i < loaded; ++i) {
        const QChar code = codes[i];
        item(i)->setCheckState(code == u'0' ? Qt::Unchecked
                : code == u'1'              ? Qt::PartiallyChecked
                                            : Qt::Checked);
    }
}

void CheckListBox::uncheckAll()
{
    for (int i = 0; i < count(); ++i)
        item(i)->setCheckState(Qt::Unchecked);
}

int CheckListBox::checkedCount() const
{
    int checked = 0;
    for (int i = 0; i < count(); ++i)
        checked += item(i)->checkState() == Qt::Checked ? 1 : 0;
    return checked;
}

void CheckListBox::makeCheckable(int first, int last)
{
    for (int i = first; i <= last; ++i) {
        QListWidgetItem *added = item(i);
        added->setFlags(added->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsUserTristate);
        // An item inserted with a state of its own keeps it; one without state data would show no
        // box.
        if (!added->data(Qt::CheckStateRole).isValid())
            added->setCheckState(Qt::Unchecked);
    }
}
