/*
 * Builds the editor's widgets, binds its buttons to commands, and keeps column widths, row heights
 * and the picture fitted to the space and font at hand. The constructor's order matters: the
 * stored font reaches the tables before row heights are taken from it, and the command pointers
 * must be set before createButtons uses them. Later size changes go through Panel1Resize and
 * Panel3Resize, which size the number columns first and give the text column what is left. A
 * picture enters through showPicture, which keeps a copy in m_picture and leaves its placing to
 * FitPicture.
 */
#include "UFrTestEdit.h"

#include "FormatGrid.h"
#include "Limits.h"
#include "PictureFit.h"
#include "UFrTestEditShared.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QBoxLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>

// The frame itself: its parts, how they are laid out and sized, and the status line.

using namespace Qt::StringLiterals;
using namespace EditorFrame;

namespace {

const QString NoPictureCaption = u"Изображения нет"_s;
// The same prefix goes to the load in the constructor and to the save in the destructor, so both
// must keep using this one constant.
const QString FontPrefix = u"fk_"_s;

// A picture of the project's own with magenta as the transparent colour.
QIcon loadPicture(const QString &resource)
{
    // Only the first 16-pixel square is used; a resource that cannot be read gives an empty list
    // and so an empty icon.
    const QList<QIcon> icons = loadIconStrip(resource, 16);
    return icons.isEmpty() ? QIcon() : icons.constFirst();
}

// The button runs the command and takes its enabled state; it takes the command's hint at binding
// and whenever the hint changes, so a hint given to the button alone stays until then.
void bindButton(QAbstractButton *button, QAction *command)
{
    // The command is the connection's context, so the connection ends with it and the lambda
    // cannot reach a deleted command.
    QObject::connect(button, &QAbstractButton::clicked, command, [command] { command->trigger(); });
    const auto takeHint = [button](const QString &hint) {
        button->setToolTip(hint);
        button->setStatusTip(hint);
        button->setAccessibleDescription(hint);
    };
    // Two buttons share each caption; the command's own caption, or its hint, tells them apart.
    button->setAccessibleName(command->text().isEmpty() ? command->toolTip() : command->text());
    takeHint(command->toolTip());
    button->setEnabled(command->isEnabled());
    // The changed signal also fires when only the enabled state differs. The lambda therefore
    // remembers the last hint it saw and compares; without that, each enabling or disabling would
    // overwrite a hint given to the button alone.
    QObject::connect(
        command, &QAction::changed, button, [button, command, takeHint, hint = command->toolTip()]() mutable {
            button->setEnabled(command->isEnabled());
            if (command->toolTip() != hint) {
                hint = command->toolTip();
                takeHint(hint);
            }
        });
}

// Shows the menu at a position of the widget, or of its viewport when it scrolls.
void popUpMenu(QMenu *menu, QWidget *widget, const QPoint &position)
{
    // A scrolling widget reports the menu position in its viewport's coordinates; mapping it from
    // the widget itself would shift the menu by the frame and headers.
    QWidget *origin = widget;
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
        origin = area->viewport();
    menu->popup(origin->mapToGlobal(position));
}

// Wide enough for the header and for the widest number the column shows, in the fonts the table
// and its header have; never narrower than the width the column starts with.
void fitNumberColumn(TTEZFormatStringGrid *grid, int column, qint64 largest, int least)
{
    // Digits are equally wide in the fonts a teacher picks; zeros stand for any of them.
    const QString widest(QString::number(largest).size(), u'0');
    // With 120 as the largest number the text measured is "000". If that is 21 pixels wide and the
    // header caption is narrower, the column needs 21 + 12 = 33, which wins over a least width of
    // 30.
    const int text = qMax(grid->fontMetrics().horizontalAdvance(widest),
        grid->horizontalHeader()->fontMetrics().horizontalAdvance(grid->cellText(column, 0)));
    constexpr int padding = 12; // the cell's and the header section's margins on both sides
    grid->setColumnWidth(column, qMax(least, text + padding));
}

} // namespace

namespace EditorFrame {

QList<QIcon> loadIconStrip(const QString &resource, int side)
{
    // The conversion gives each pixel one 32-bit value with an alpha part, which the loop below
    // relies on to rewrite pixels in place. An unreadable resource stays a null image of zero
    // size, so both loops are skipped and the list is empty.
    QImage strip = QImage(resource).convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = qRgb(255, 0, 255);
    for (int y = 0; y < strip.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(strip.scanLine(y));
        for (int x = 0; x < strip.width(); ++x) {
            // The mask leaves alpha out of the comparison, so only the red, green and blue parts
            // decide.
            if ((line[x] & RGB_MASK) == (transparent & RGB_MASK))
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    QList<QIcon> icons;
    // Icons come out in strip order, so a list index is a position in the strip. An incomplete
    // last square is dropped: a strip 40 wide with a side of 16 gives squares at 0 and 16, as 32 +
    // 16 exceeds 40. The side must be above zero, or the loop would never advance.
    for (int left = 0; left + side <= strip.width(); left += side)
        icons << QIcon(QPixmap::fromImage(strip.copy(left, 0, side, side)));
    return icons;
}

void giveContextMenu(QWidget *widget, QMenu *menu)
{
    // Without this policy the widget does not emit the signal connected below.
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(widget, &QWidget::customContextMenuRequested, menu,
        [menu, widget](const QPoint &position) { popUpMenu(menu, widget, position); });
}

// Gives a column that is never a fixed one: with no current cell the current column is -1, and
// with one fixed column the result is then 1.
int selectionColumn(const TTEZFormatStringGrid *grid)
{
    return qMax(grid->currentColumn(), grid->fixedCols());
}

} // namespace EditorFrame

// Panel2, sg_q, Panel3 and Panel4 start without a parent and get one when createLayout adds them
// to the splitters. Members are initialised in the order the class declares them, so a part must
// be declared before any part that takes it as parent.
TFrTestEdit::TFrTestEdit(QWidget *parent)
    : QWidget(parent),
      LabelTN(new QLabel(this)),
      Panel2(new QWidget),
      Splitter2(new QSplitter(Qt::Horizontal, Panel2)),
      sg_q(new TTEZFormatStringGrid),
      Panel3(new QLabel(NoPictureCaption)),
      Image1(new QLabel(Panel3)),
      Splitter1(new QSplitter(Qt::Vertical, this)),
      Panel4(new QWidget),
      Panel1(new QWidget(Panel4)),
      sg_a(new TTEZFormatStringGrid(Panel1)),
      Label1(new QLabel(u"Тест не загружен"_s, Panel1)),
      Panel5(new QWidget(Panel4)),
      BitBtn1(new QPushButton(u"Вопрос"_s, Panel5)),
      BitBtn2(new QPushButton(u"Вопрос"_s, Panel5)),
      BitBtn3(new QPushButton(u"Ответ"_s, Panel5)),
      BitBtn4(new QPushButton(u"Ответ"_s, Panel5)),
      BitBtn5(new QPushButton(u"Сохранить"_s, Panel5)),
      SpeedButton1(new QToolButton(Panel5)),
      SpeedButton2(new QToolButton(Panel5)),
      SpeedButton3(new QToolButton(Panel5)),
      SpeedButton4(new QToolButton(Panel5)),
      Bevel1(new QFrame(Panel5)),
      m_test(std::make_unique<TozmTest>())
{
    m_font = LoadFontSettings(FontPrefix);
    applyTablesFont(m_font.font);
    createLayout();
    createCommands();
    createMenus();
    createButtons();
    DisableEditing();
    setUpTables();
    AdjustRowHeights();
    Panel1Resize();
    Panel3Resize();
}

TFrTestEdit::~TFrTestEdit()
{
    // The font is read back from the table, while the colour and character set in m_font stay as
    // they were. The table still exists here, because child widgets are deleted only after this
    // body has run.
    m_font.font = sg_q->font();
    SaveFontSettings(FontPrefix, m_font);
}

void TFrTestEdit::createLayout()
{
    const std::pair<QObject *, QString> names[] = { { LabelTN, u"LabelTN"_s }, { Panel2, u"Panel2"_s },
        { Splitter2, u"Splitter2"_s }, { sg_q, u"sg_q"_s }, { Panel3, u"Panel3"_s }, { Image1, u"Image1"_s },
        { Splitter1, u"Splitter1"_s }, { Panel4, u"Panel4"_s }, { Panel1, u"Panel1"_s }, { sg_a, u"sg_a"_s },
        { Label1, u"Label1"_s }, { Panel5, u"Panel5"_s }, { BitBtn1, u"BitBtn1"_s },
        { BitBtn2, u"BitBtn2"_s }, { BitBtn3, u"BitBtn3"_s }, { BitBtn4, u"BitBtn4"_s },
        { BitBtn5, u"BitBtn5"_s }, { SpeedButton1, u"SpeedButton1"_s }, { SpeedButton2, u"SpeedButton2"_s },
        { SpeedButton3, u"SpeedButton3"_s }, { SpeedButton4, u"SpeedButton4"_s }, { Bevel1, u"Bevel1"_s } };
    for (const auto &[component, name] : names)
        component->setObjectName(name);

    QFont nameFont(u"MS Sans Serif"_s);
    // Sizes are in pixels because the label's height is fixed in pixels too: 41 leaves room for
    // the name to wrap onto a second line.
    nameFont.setPixelSize(12);
    nameFont.setBold(true);
    LabelTN->setFont(nameFont);
    LabelTN->setFixedHeight(41);
    LabelTN->setAlignment(Qt::AlignCenter);
    // A test's name is shown literally; otherwise the label could take a name containing tags for
    // rich text.
    LabelTN->setTextFormat(Qt::PlainText);
    LabelTN->setWordWrap(true);
    QPalette blueText = LabelTN->palette();
    blueText.setColor(QPalette::WindowText, Qt::blue);
    LabelTN->setPalette(blueText);

    Panel2->setMinimumSize(350, 150);
    sg_q->setMinimumSize(300, 180);
    Panel3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel3->setLineWidth(1);
    Panel3->setAlignment(Qt::AlignCenter);
    Panel3->setMinimumWidth(180);
    // The pixmap fills whatever geometry the label has, so FitPicture scales the picture just by
    // setting that geometry. The label is in no layout, and nothing else here places it.
    Image1->setScaledContents(true);
    Image1->hide();
    Splitter2->addWidget(sg_q);
    Splitter2->addWidget(Panel3);
    // Extra width goes to the questions table, while the picture pane keeps its own until the user
    // drags the handle.
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    // Dragging the handle stops at a part's minimum size instead of hiding the part.
    Splitter2->setChildrenCollapsible(false);
    Splitter2->setSizes({ 600, 185 });
    auto *questionArea = new QVBoxLayout(Panel2);
    questionArea->setContentsMargins(0, 0, 0, 0);
    questionArea->addWidget(Splitter2);

    QFont statusFont(u"MS Sans Serif"_s);
    statusFont.setPixelSize(11);
    Label1->setFont(statusFont);
    Label1->setPalette(blueText);
    Label1->setFixedHeight(28);
    Label1->setAlignment(Qt::AlignCenter);
    sg_a->setTabKeyNavigation(true);
    auto *answerTable = new QVBoxLayout(Panel1);
    answerTable->setContentsMargins(0, 0, 0, 0);
    answerTable->setSpacing(0);
    answerTable->addWidget(sg_a);
    answerTable->addWidget(Label1);

    Panel5->setFixedWidth(111);
    Panel4->setMinimumHeight(160);
    auto *answerArea = new QHBoxLayout(Panel4);
    answerArea->setContentsMargins(0, 0, 0, 0);
    answerArea->addWidget(Panel1, 1);
    answerArea->addWidget(Panel5);

    Splitter1->addWidget(Panel2);
    Splitter1->addWidget(Panel4);
    // Extra height goes to the question area; the answer area keeps its own.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setSizes({ 400, 163 });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(LabelTN);
    layout->addWidget(Splitter1, 1);

    // A table's mouse events arrive at its viewport and its key events at the table itself, so
    // both objects are watched.
    for (QObject *watched :
        { static_cast<QObject *>(LabelTN), static_cast<QObject *>(Panel3), static_cast<QObject *>(Image1),
            static_cast<QObject *>(Panel1), static_cast<QObject *>(sg_q), static_cast<QObject *>(sg_a),
            static_cast<QObject *>(sg_q->viewport()), static_cast<QObject *>(sg_a->viewport()) })
        watched->installEventFilter(this);
}

void TFrTestEdit::createButtons()
{
    const std::tuple<QAbstractButton *, QAction *, QString> bindings[] = {
        { BitBtn1, Ac_AddQuest, u":/quest_add"_s },
        { BitBtn2, Ac_DelQuest, u":/quest_delete"_s },
        { BitBtn3, Ac_AddAnswer, u":/answer_add"_s },
        { BitBtn4, Ac_DelAnswer, u":/answer_delete"_s },
        { BitBtn5, Ac_SaveTest, u":/save"_s },
        { SpeedButton1, Ac_q_up, u":/arrow_up"_s },
        { SpeedButton2, Ac_q_down, u":/arrow_down"_s },
        { SpeedButton3, Ac_a_up, u":/arrow_up"_s },
        { SpeedButton4, Ac_a_down, u":/arrow_down"_s },
    };
    for (const auto &[button, command, picture] : bindings) {
        button->setIcon(loadPicture(picture));
        bindButton(button, command);
    }
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);

    auto *buttons = new QGridLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setHorizontalSpacing(2);
    buttons->addWidget(BitBtn1, 0, 0);
    buttons->addWidget(SpeedButton1, 0, 1);
    buttons->addWidget(BitBtn2, 1, 0);
    buttons->addWidget(SpeedButton2, 1, 1);
    buttons->addWidget(Bevel1, 2, 0, 1, 2);
    buttons->addWidget(BitBtn3, 3, 0);
    buttons->addWidget(SpeedButton3, 3, 1);
    buttons->addWidget(BitBtn4, 4, 0);
    buttons->addWidget(SpeedButton4, 4, 1);
    buttons->addWidget(BitBtn5, 5, 0, 1, 2);
    // Each call puts one button right after the previous one, so the pairs must be chained in this
    // order. It follows the grid row by row; the order of creation would visit all the wide
    // buttons before the arrows.
    QWidget *previous = sg_a;
    for (QWidget *next : { static_cast<QWidget *>(BitBtn1), static_cast<QWidget *>(SpeedButton1),
             static_cast<QWidget *>(BitBtn2), static_cast<QWidget *>(SpeedButton2),
             static_cast<QWidget *>(BitBtn3), static_cast<QWidget *>(SpeedButton3),
             static_cast<QWidget *>(BitBtn4), static_cast<QWidget *>(SpeedButton4),
             static_cast<QWidget *>(BitBtn5) }) {
        setTabOrder(previous, next);
        previous = next;
    }
    auto *column = new QVBoxLayout(Panel5);
    column->setContentsMargins(4, 4, 4, 4);
    // The stretch takes the spare height above, which keeps the buttons at the bottom of the
    // panel.
    column->addStretch();
    column->addLayout(buttons);
}

// Heights are worked out from the font each table has at the moment of the call, so this must run
// again after applyTablesFont, which does not call it.
void TFrTestEdit::AdjustRowHeights()
{
    for (TTEZFormatStringGrid *grid : { sg_q, sg_a })
        grid->setDefaultRowHeight(rowHeightForFont(grid->font(), grid->logicalDpiY()));
}

void TFrTestEdit::applyTablesFont(const QFont &font)
{
    // Stored first, because applyFontPreference below is given the whole of m_font and would
    // otherwise apply the previous font.
    m_font.font = font;
    for (TTEZFormatStringGrid *grid : { sg_q, sg_a }) {
        applyFontPreference(*grid, m_font);
        // A header takes the desktop's header font, not its table's, unless it is given one.
        grid->horizontalHeader()->setFont(font);
    }
}

// The text is a snapshot: it needs another call after the selection or the number of questions
// changes.
void TFrTestEdit::UpdateStatus()
{
    if (QuestRowCount() > 0) {
        Label1->setText(u"Текущий вопрос № "_s + QString::number(CurrentQuest())
            + u"   Всего вопросов в тесте: "_s + QString::number(QuestRowCount()));
    } else {
        Label1->setText(u"В тесте нет ни одного вопроса"_s);
    }
}

void TFrTestEdit::showPicture(const BmpPicture &picture)
{
    // Must be set before FitPicture runs, which looks at m_picture as well as at the label's
    // pixmap.
    m_picture = picture;
    if (picture.isEmpty())
        Image1->clear();
    else
        Image1->setPixmap(QPixmap::fromImage(picture.toImage()));
    FitPicture();
}

void TFrTestEdit::FitPicture()
{
    const QPixmap picture = Image1->pixmap();
    // Both are checked, since a picture that has data but yields no image leaves a null pixmap;
    // the caption is shown then too.
    if (m_picture.isEmpty() || picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
        Panel3->setText(NoPictureCaption);
        Image1->hide();
        return;
    }
    // The caption belongs to the pane behind the picture and would show around its edges if it
    // stayed.
    Panel3->setText(QString());
    const QRect client = Panel3->contentsRect();
    const QRect placed = fitPicture(picture.size(), client.size());
    // fitPicture is given sizes only, so its result counts from the corner of the free area. That
    // area begins inside the frame: with a frame one pixel wide, a result at (0, 0) moves to (1,
    // 1).
    Image1->setGeometry(placed.translated(client.topLeft()));
    Image1->show();
}

void TFrTestEdit::Panel1Resize()
{
    // Row 0 is the header, so a table of 121 rows shows 120 as its largest number.
    fitNumberColumn(sg_a, NumberColumn, sg_a->RowCount() - 1, 30);
    fitNumberColumn(sg_a, PointsColumn, MaxVariantPoints, 42);
    // The difference covers the border and, while it is shown, the vertical scroll bar. With a
    // panel of 600, columns of 33 and 42 and a difference of 2, the text column gets 600 - 33 - 42
    // - 2 - 4 = 519.
    const int frame = sg_a->width() - sg_a->viewport()->width();
    const int width = Panel1->contentsRect().width() - sg_a->columnWidth(NumberColumn)
        - sg_a->columnWidth(PointsColumn) - frame - 4;
    // In a very narrow panel the remainder falls below zero, which is no valid width.
    sg_a->setColumnWidth(TextColumn, qMax(width, 0));
}

void TFrTestEdit::Panel3Resize()
{
    fitNumberColumn(sg_q, NumberColumn, sg_q->RowCount() - 1, 30);
    fitNumberColumn(sg_q, PointsColumn, MaxVariantPoints, 50);
    const int frame = sg_q->width() - sg_q->viewport()->width();
    // The space is counted from the whole question area less the picture pane and the handle, not
    // from the table's own width. With 700 in all, a pane of 185, a handle of 5, columns of 33 and
    // 50 and a difference of 2, the text column gets 421.
    const int width = Panel2->contentsRect().width() - Panel3->width() - Splitter2->handleWidth()
        - sg_q->columnWidth(NumberColumn) - sg_q->columnWidth(PointsColumn) - frame - 4;
    sg_q->setColumnWidth(TextColumn, qMax(width, 0));
    // The picture pane shares this space, so its picture is placed anew as well.
    FitPicture();
}

// Only raises the flag; edits still in the tables are not stored by it.
void TFrTestEdit::MarkModified()
{
    m_modified = true;
}
