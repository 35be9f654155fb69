#pragma once

#include "UFrTestEdit.h"

#include <QScopedValueRollback>

class QMenu;

// What the files of the test editor frame share: the tables' columns, the icon strip, the context
// menus and the guard of the questions table's select handler.
namespace EditorFrame {

// Column indexes of both tables.
constexpr int NumberColumn = 0;
constexpr int TextColumn = 1;
constexpr int PointsColumn = 2;

// The square images of a strip side by side, with magenta as the transparent colour.
QList<QIcon> loadIconStrip(const QString &resource, int side);

// The widget shows the menu where it is asked for one.
void giveContextMenu(QWidget *widget, QMenu *menu);

// The column the selection stays in when the frame moves it to another row.
int selectionColumn(const TTEZFormatStringGrid *grid);

} // namespace EditorFrame

class TFrTestEdit::SelectHandlerDetached
{
public:
    explicit SelectHandlerDetached(TFrTestEdit *frame) : m_attached(frame->m_selectHandlerAttached, false) { }

private:
    QScopedValueRollback<bool> m_attached;
};
