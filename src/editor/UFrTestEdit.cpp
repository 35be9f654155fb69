#include "UFrTestEdit.h"

#include "CellValue.h"
#include "CommandGuard.h"
#include "Cp1251.h"
#include "Cp1251TextGuard.h"
#include "Cp1251Validator.h"
#include "Dialogs.h"
#include "FileChooser.h"
#include "FontChooser.h"
#include "FormatGrid.h"
#include "NumberEdit.h"
#include "PictureFit.h"
#include "PictureIntake.h"
#include "TestLayout.h"
#include "TextEditCommands.h"
#include "UGenOzmel.h"
#include "UTestNameEdit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTextCursor>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString NoPictureCaption = u"Изображения нет"_s;
const QString GlobCategory = u"Glob"_s;
const QString ControlCategory = u"Control_Cat"_s;
const QString GenTestCategory = u"GenTest_Cat"_s;
const QString EditCategory = u"Edit"_s;
const QString FontPrefix = u"fk_"_s;

// Column indexes of both tables.
constexpr int NumberColumn = 0;
constexpr int TextColumn = 1;
constexpr int PointsColumn = 2;

// The points a variant may carry: what the test file keeps.
constexpr int MaxVariantPoints = std::numeric_limits<quint16>::max();

// Image indexes in the strip "bmapsGeneral".
enum StripImage { AddImage, DeleteImage, CopyImage, CutImage, PasteImage, UndoImage };

QList<QIcon> loadIconStrip(const QString &resource, int side)
{
    QImage strip = QImage(resource).convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = qRgb(255, 0, 255);
    for (int y = 0; y < strip.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(strip.scanLine(y));
        for (int x = 0; x < strip.width(); ++x) {
            if ((line[x] & RGB_MASK) == (transparent & RGB_MASK))
                line[x] = qRgba(0, 0, 0, 0);
        }
    }
    QList<QIcon> icons;
    for (int left = 0; left + side <= strip.width(); left += side)
        icons << QIcon(QPixmap::fromImage(strip.copy(left, 0, side, side)));
    return icons;
}

// A picture of the project's own with magenta as the transparent colour.
QIcon loadPicture(const QString &resource)
{
    const QList<QIcon> icons = loadIconStrip(resource, 16);
    return icons.isEmpty() ? QIcon() : icons.constFirst();
}

// The button runs the command and takes its enabled state; it takes the command's hint at binding
// and whenever the hint changes, so a hint given to the button alone stays until then.
void bindButton(QAbstractButton *button, QAction *command)
{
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
    QWidget *origin = widget;
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget))
        origin = area->viewport();
    menu->popup(origin->mapToGlobal(position));
}

void giveContextMenu(QWidget *widget, QMenu *menu)
{
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(widget, &QWidget::customContextMenuRequested, menu,
        [menu, widget](const QPoint &position) { popUpMenu(menu, widget, position); });
}

QByteArray toStoredText(const QString &text)
{
    QString holdable;
    holdable.reserve(text.size());
    for (const QChar character : text) {
        if (cp1251CanHold(character))
            holdable += character;
    }
    return toCp1251(holdable).value_or(QByteArray());
}

std::optional<double> numberIn(const TTEZFormatStringGrid *grid, int column, int row)
{
    return CellValue::toNumber(grid->CellValues(column, row), grid->locale());
}

// The table holds only its placeholder row.
bool holdsPlaceholder(const TTEZFormatStringGrid *grid)
{
    return grid->RowCount() == 2 && numberIn(grid, NumberColumn, 1) == 0.0;
}

int dataRows(const TTEZFormatStringGrid *grid)
{
    return holdsPlaceholder(grid) ? 0 : grid->RowCount() - 1;
}

int selectedDataRow(const TTEZFormatStringGrid *grid)
{
    return holdsPlaceholder(grid) ? 0 : qMax(grid->currentGridRow(), 0);
}

// The column the selection stays in when the frame moves it to another row.
int selectionColumn(const TTEZFormatStringGrid *grid)
{
    return qMax(grid->currentColumn(), grid->fixedCols());
}

qint32 pointsIn(const TTEZFormatStringGrid *grid, int row)
{
    const std::optional<double> number = numberIn(grid, PointsColumn, row);
    if (!number)
        return 0;
    return qint32(std::clamp(std::nearbyint(*number), double(std::numeric_limits<qint32>::min()),
        double(std::numeric_limits<qint32>::max())));
}

// Wide enough for the header and for the widest number the column shows, in the fonts the table
// and its header have; never narrower than the width the column starts with.
void fitNumberColumn(TTEZFormatStringGrid *grid, int column, qint64 largest, int least)
{
    // Digits are equally wide in the fonts a teacher picks; zeros stand for any of them.
    const QString widest(QString::number(largest).size(), u'0');
    const int text = qMax(grid->fontMetrics().horizontalAdvance(widest),
        grid->horizontalHeader()->fontMetrics().horizontalAdvance(grid->cellText(column, 0)));
    constexpr int padding = 12; // the cell's and the header section's margins on both sides
    grid->setColumnWidth(column, qMax(least, text + padding));
}

void swapValues(TTEZFormatStringGrid *grid, int column, int first, int second)
{
    const QVariant value = grid->CellValues(column, first);
    grid->setCellValues(column, first, grid->CellValues(column, second));
    grid->setCellValues(column, second, value);
}

} // namespace

class TFrTestEdit::SelectHandlerDetached
{
public:
    explicit SelectHandlerDetached(TFrTestEdit *frame) : m_attached(frame->m_selectHandlerAttached, false) { }

private:
    QScopedValueRollback<bool> m_attached;
};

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
    nameFont.setPixelSize(12);
    nameFont.setBold(true);
    LabelTN->setFont(nameFont);
    LabelTN->setFixedHeight(41);
    LabelTN->setAlignment(Qt::AlignCenter);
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
    Image1->setScaledContents(true);
    Image1->hide();
    Splitter2->addWidget(sg_q);
    Splitter2->addWidget(Panel3);
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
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
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setSizes({ 400, 163 });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(LabelTN);
    layout->addWidget(Splitter1, 1);

    for (QObject *watched :
        { static_cast<QObject *>(LabelTN), static_cast<QObject *>(Panel3), static_cast<QObject *>(Image1),
            static_cast<QObject *>(Panel1), static_cast<QObject *>(sg_q), static_cast<QObject *>(sg_a),
            static_cast<QObject *>(sg_q->viewport()), static_cast<QObject *>(sg_a->viewport()) })
        watched->installEventFilter(this);
}

QAction *TFrTestEdit::addCommand(const QString &name, const QString &category, const QString &caption,
    const QString &hint, const QKeySequence &shortcut, int image)
{
    auto *command = new QAction(caption, AcList1);
    command->setObjectName(name);
    command->setProperty("category", category);
    command->setToolTip(hint.isEmpty() ? caption : hint);
    command->setStatusTip(hint);
    command->setShortcut(shortcut);
    if (image >= 0 && image < ImgList.size())
        command->setIcon(ImgList.at(image));
    addAction(command);
    return command;
}

void TFrTestEdit::createCommands()
{
    ImgList = loadIconStrip(u":/bmapsGeneral"_s, 16);
    AcList1 = new QActionGroup(this);
    AcList1->setObjectName(u"AcList1"_s);
    AcList1->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);

    Ac_LoadTest = addCommand(u"Ac_LoadTest"_s, GlobCategory, u"Открыть тест"_s, u"Загрузить тест из файла"_s,
        QKeySequence(Qt::Key_F3));
    Ac_NewTest = addCommand(u"Ac_NewTest"_s, GlobCategory, u"Новый тест"_s, u"Создать новый тест"_s, {});
    Ac_FontTune = addCommand(u"Ac_FontTune"_s, GlobCategory, u"Выбор шрифта"_s, u"Выбор шрифта"_s, {});
    Ac_AddQuest = addCommand(u"Ac_AddQuest"_s, ControlCategory, u"Добавить вопрос"_s,
        u"Добавить новый вопрос в тест"_s, QKeySequence(Qt::CTRL | Qt::Key_Q), AddImage);
    Ac_DelQuest = addCommand(u"Ac_DelQuest"_s, ControlCategory, u"Удалить вопрос"_s,
        u"Удалить вопрос из теста"_s, QKeySequence(Qt::ALT | Qt::Key_Q), DeleteImage);
    Ac_q_up = addCommand(u"Ac_q_up"_s, ControlCategory, {}, u"Передвинуть вопрос вверх"_s, {});
    Ac_q_down = addCommand(u"Ac_q_down"_s, ControlCategory, {}, u"Передвинуть вопрос вниз"_s, {});
    Ac_AddAnswer = addCommand(u"Ac_AddAnswer"_s, ControlCategory, u"Добавить вариант ответа"_s,
        u"Добавить новый вариант ответа"_s, QKeySequence(Qt::CTRL | Qt::Key_A), AddImage);
    Ac_DelAnswer = addCommand(u"Ac_DelAnswer"_s, ControlCategory, u"Удалить вариант ответа"_s,
        u"Удалить вариант ответа"_s, QKeySequence(Qt::ALT | Qt::Key_A), DeleteImage);
    Ac_a_up = addCommand(u"Ac_a_up"_s, ControlCategory, {}, u"Передвинуть ответ вверх"_s, {});
    Ac_a_down = addCommand(u"Ac_a_down"_s, ControlCategory, {}, u"Передвинуть ответ вниз"_s, {});
    Ac_SaveTest = addCommand(u"Ac_SaveTest"_s, GenTestCategory, u"Сохранить тест"_s,
        u"Сохранить тест в файле"_s, QKeySequence(Qt::Key_F2));
    Ac_SaveAs = addCommand(
        u"Ac_SaveAs"_s, GenTestCategory, u"Сохранить как"_s, u"Сохранить тест в другом файле"_s, {});
    Ac_EditTestName = addCommand(u"Ac_EditTestName"_s, GenTestCategory, u"Изменить наименование теста"_s, {},
        QKeySequence(Qt::CTRL | Qt::Key_N));
    Ac_Rollback = addCommand(u"Ac_Rollback"_s, GenTestCategory, u"Отменить изменения"_s,
        u"Отменить все лперации редактирования теста"_s, {});
    Ac_LoadPicture = addCommand(u"Ac_LoadPicture"_s, GenTestCategory, u"Выбрать изображение"_s,
        u"Выбрать изображение"_s, QKeySequence(Qt::CTRL | Qt::Key_P));
    Ac_DeletePicture = addCommand(u"Ac_DeletePicture"_s, GenTestCategory, u"Удалить изображение"_s,
        u"Удалить картинку из вопроса"_s, QKeySequence(Qt::ALT | Qt::Key_P));
    EditUndo1 = addCommand(u"EditUndo1"_s, EditCategory, u"Отменить"_s, {},
        QKeySequence(Qt::ALT | Qt::Key_Backspace), UndoImage);
    EditCut1 = addCommand(u"EditCut1"_s, EditCategory, u"Вырезать"_s, u"Cut"_s,
        QKeySequence(Qt::SHIFT | Qt::Key_Delete), CutImage);
    EditCopy1 = addCommand(u"EditCopy1"_s, EditCategory, u"Копировать"_s, u"Copy"_s,
        QKeySequence(Qt::CTRL | Qt::Key_Insert), CopyImage);
    EditPaste1 = addCommand(u"EditPaste1"_s, EditCategory, u"Вставить"_s, u"Paste"_s,
        QKeySequence(Qt::SHIFT | Qt::Key_Insert), PasteImage);
    EditDelete1 = addCommand(u"EditDelete1"_s, EditCategory, u"Удалить"_s, {}, {});
    EditSelectAll1 = addCommand(u"EditSelectAll1"_s, EditCategory, u"Выделить всё"_s, {}, {});
    m_textCommands = new TextEditCommands(
        { EditUndo1, EditCut1, EditCopy1, EditPaste1, EditDelete1, EditSelectAll1 }, this);

    const std::pair<QAction *, void (TFrTestEdit::*)()> handlers[] = {
        { Ac_AddQuest, &TFrTestEdit::Ac_AddQuestExecute },
        { Ac_DelQuest, &TFrTestEdit::Ac_DelQuestExecute },
        { Ac_q_up, &TFrTestEdit::Ac_q_upExecute },
        { Ac_q_down, &TFrTestEdit::Ac_q_downExecute },
        { Ac_AddAnswer, &TFrTestEdit::Ac_AddAnswerExecute },
        { Ac_DelAnswer, &TFrTestEdit::Ac_DelAnswerExecute },
        { Ac_a_up, &TFrTestEdit::Ac_a_upExecute },
        { Ac_a_down, &TFrTestEdit::Ac_a_downExecute },
        { Ac_NewTest, &TFrTestEdit::Ac_NewTestExecute },
        { Ac_LoadTest, &TFrTestEdit::Ac_LoadTestExecute },
        { Ac_SaveTest, &TFrTestEdit::Ac_SaveTestExecute },
        { Ac_SaveAs, &TFrTestEdit::Ac_SaveAsExecute },
        { Ac_EditTestName, &TFrTestEdit::Ac_EditTestNameExecute },
        { Ac_Rollback, &TFrTestEdit::Ac_RollbackExecute },
        { Ac_LoadPicture, &TFrTestEdit::Ac_LoadPictureExecute },
        { Ac_DeletePicture, &TFrTestEdit::Ac_DeletePictureExecute },
        { Ac_FontTune, &TFrTestEdit::Ac_FontTuneExecute },
    };
    for (const auto &[command, handler] : handlers)
        connectGuarded(command, &QAction::triggered, this, [this, handler](bool) { (this->*handler)(); });
}

void TFrTestEdit::createMenus()
{
    PMenuQuest = new QMenu(this);
    PMenuQuest->setObjectName(u"PMenuQuest"_s);
    PMenuQuest->addActions({ Ac_AddQuest, Ac_DelQuest });
    PMenuQuest->addSeparator();
    PMenuQuest->addActions({ Ac_AddAnswer, Ac_DelAnswer });
    PMenuQuest->addSeparator();
    PMenuQuest->addActions({ Ac_LoadPicture, Ac_DeletePicture });
    PMenuQuest->addSeparator();
    PMenuQuest->addActions({ Ac_SaveTest, Ac_SaveAs });
    PMenuQuest->addSeparator();
    PMenuQuest->addAction(Ac_LoadTest);
    PMenuQuest->addSeparator();
    PMenuQuest->addAction(Ac_NewTest);
    PMenuQuest->addSeparator();
    PMenuQuest->addAction(Ac_FontTune);
    for (QWidget *owner : { static_cast<QWidget *>(LabelTN), static_cast<QWidget *>(sg_q),
             static_cast<QWidget *>(Panel3), static_cast<QWidget *>(Image1) })
        giveContextMenu(owner, PMenuQuest);

    PMstand = new QMenu(this);
    PMstand->setObjectName(u"PMstand"_s);
    PMstand->addAction(EditUndo1);
    PMstand->addSeparator();
    PMstand->addActions({ EditCut1, EditCopy1, EditPaste1, EditDelete1 });
    PMstand->addSeparator();
    PMstand->addAction(EditSelectAll1);

    ODialog = new FileChooser(FileChooser::Kind::OpenFile, { u"Открытие теста"_s, {}, {}, u"ozt"_s }, this);
    ODialog->setObjectName(u"ODialog"_s);
    SDialog = new FileChooser(
        FileChooser::Kind::SaveFile, { u"Сохранение теста"_s, {}, u"файлы теста (*.ozt)"_s, u"ozt"_s }, this);
    SDialog->setObjectName(u"SDialog"_s);
    OPD = new FileChooser(FileChooser::Kind::OpenPicture,
        { u"Выбор изображения"_s, {}, u"Bitmaps (*.bmp);;Все изображения (*.bmp *.png *.jpg *.jpeg *.gif)"_s,
            {} },
        this);
    OPD->setObjectName(u"OPD"_s);
    FontDialog1 = new FontChooser(this);
    FontDialog1->setObjectName(u"FontDialog1"_s);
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
    column->addStretch();
    column->addLayout(buttons);
}

void TFrTestEdit::setUpTables()
{
    sg_q->setColCount(3);
    sg_q->setFixedCols(1);
    sg_q->setRowCount(2);
    sg_q->Columns(NumberColumn)->SetKind(fkInteger);
    sg_q->Columns(NumberColumn)->setAlignment(TFormatColumn::AlignCenter);
    sg_q->setColumnWidth(NumberColumn, 30);
    TFormatColumn *questText = sg_q->Columns(TextColumn);
    questText->SetKind(fkMemo);
    questText->setAlignment(TFormatColumn::AlignLeft);
    questText->setEditorColor(palette().color(QPalette::ToolTipBase));
    questText->setEditorWidth(1000);
    questText->setEditorHeight(500);
    auto *memo = static_cast<QPlainTextEdit *>(questText->Editor());
    memo->setObjectName(u"QuestTextEditor"_s);
    memo->setFont(QFont(u"Courier New"_s, 9));
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    keepCp1251Only(memo);
    giveContextMenu(memo, PMstand);
    connect(memo, &QPlainTextEdit::textChanged, this, [this] { MarkModified(); });
    TFormatColumn *maxPoints = sg_q->Columns(PointsColumn);
    maxPoints->SetKind(fkInteger);
    maxPoints->setAlignment(TFormatColumn::AlignRight);
    static_cast<QLineEdit *>(maxPoints->Editor())->setReadOnly(true);
    sg_q->setColumnWidth(PointsColumn, 50);
    sg_q->SetCellText(NumberColumn, 0, u"№"_s);
    sg_q->SetCellText(TextColumn, 0, u"Вопрос"_s);
    sg_q->SetCellText(PointsColumn, 0, u"М.балл"_s);
    sg_q->SetCellText(NumberColumn, 1, u"0"_s);
    giveContextMenu(sg_q, PMenuQuest);
    connect(sg_q, &TTEZFormatStringGrid::cellSelected, this,
        [this](int column, int row) { guarded(this, [&] { sg_qSelectCell(column, row); }); });
    connect(sg_q, &TTEZFormatStringGrid::cellTextEdited, this, [this] { sg_qSetEditText(); });

    sg_a->setColCount(3);
    sg_a->setFixedCols(1);
    sg_a->setRowCount(2);
    sg_a->Columns(NumberColumn)->SetKind(fkInteger);
    sg_a->Columns(NumberColumn)->setAlignment(TFormatColumn::AlignCenter);
    sg_a->setColumnWidth(NumberColumn, 30);
    TFormatColumn *answerText = sg_a->Columns(TextColumn);
    answerText->setEditMask(QString());
    answerText->SetKind(fkMask);
    answerText->setAlignment(TFormatColumn::AlignLeft);
    auto *answerEditor = static_cast<QLineEdit *>(answerText->Editor());
    answerEditor->setObjectName(u"AnswerTextEditor"_s);
    // The file keeps texts of any length; the line editor would cut them at 32767 characters.
    answerEditor->setMaxLength(std::numeric_limits<int>::max());
    answerEditor->setValidator(new Cp1251Validator(answerEditor));
    giveContextMenu(answerEditor, PMstand);
    connect(answerEditor, &QLineEdit::textChanged, this, [this] { MarkModified(); });
    TFormatColumn *points = sg_a->Columns(PointsColumn);
    points->SetKind(fkInteger);
    points->setAlignment(TFormatColumn::AlignRight);
    auto *pointsEditor = static_cast<NumberEdit *>(points->Editor());
    pointsEditor->setObjectName(u"PointsEditor"_s);
    pointsEditor->setRange(0, MaxVariantPoints);
    connect(pointsEditor, &QLineEdit::textChanged, this, [this] { MarkModified(); });
    sg_a->setColumnWidth(PointsColumn, 42);
    sg_a->SetCellText(NumberColumn, 0, u"№"_s);
    sg_a->SetCellText(TextColumn, 0, u"Ответ"_s);
    sg_a->SetCellText(PointsColumn, 0, u"балл"_s);
    sg_a->setCellValues(NumberColumn, 1, 0);
    connect(sg_a, &TTEZFormatStringGrid::cellSelected, this,
        [this](int column, int row) { guarded(this, [&] { sg_aSelectCell(column, row); }); });
    // "М.балл" follows every points value the answers table takes, however its edit was left.
    connect(sg_a->model(), &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
            if (!m_fillingAnswers && topLeft.column() <= PointsColumn && PointsColumn <= bottomRight.column())
                showMaxPoints();
        });

    for (TTEZFormatStringGrid *grid : { sg_q, sg_a }) {
        // Typing reaches the cells through startEditWithKey alone, which knows where each key goes.
        grid->setTypingOpensEditor(false);
        for (int column = grid->fixedCols(); column < grid->ColCount(); ++column)
            grid->Columns(column)->Editor()->installEventFilter(this);
    }

    // What a screen reader says when the focus reaches a table or one of its editors.
    const std::pair<QWidget *, QString> spoken[] = { { sg_q, u"Вопросы теста"_s },
        { sg_a, u"Варианты ответа"_s }, { memo, u"Текст вопроса"_s },
        { maxPoints->Editor(), u"Наибольший балл вопроса"_s }, { answerEditor, u"Текст варианта ответа"_s },
        { pointsEditor, u"Балл варианта ответа"_s }, { Image1, u"Изображение вопроса"_s } };
    for (const auto &[widget, name] : spoken)
        widget->setAccessibleName(name);
}

int TFrTestEdit::QuestRowCount() const
{
    return dataRows(sg_q);
}

int TFrTestEdit::AnswerRowCount() const
{
    return dataRows(sg_a);
}

int TFrTestEdit::CurrentQuest() const
{
    return selectedDataRow(sg_q);
}

int TFrTestEdit::CurrentAnswer() const
{
    return selectedDataRow(sg_a);
}

void TFrTestEdit::ShowQuest(int number)
{
    if (number < 0)
        return;
    number = qMin(number, m_test->QuestCount());
    if (number > 0) {
        // Moving the selection runs the select handler first, which stores the question shown so far.
        sg_q->selectCell(selectionColumn(sg_q), number);
        FillAnswers(number);
        showPicture(m_test->GetQuest(number - 1).Picture());
        sg_q->setEditingEnabled(true);
    } else {
        setQuestPlaceholder();
        FillAnswers(0);
        showPicture(BmpPicture());
    }
    m_shownQuest = number;
    UpdateStatus();
    update();
}

void TFrTestEdit::FillAnswers(int number)
{
    if (number <= 0) {
        setQuestPlaceholder();
        setAnswerPlaceholder();
        return;
    }
    const TQuest &quest = m_test->GetQuest(number - 1);
    sg_q->setCellValues(NumberColumn, number, number);
    sg_q->setCellValues(TextColumn, number, fromCp1251(quest.Text()));
    sg_q->setCellValues(PointsColumn, number, quest.MaxPoints());
    const int count = quest.AnswerCount();
    if (count == 0) {
        setAnswerPlaceholder();
    } else {
        // The question's maximum is shown already; recounting it at every row would take long.
        const QScopedValueRollback filling(m_fillingAnswers, true);
        sg_a->setRowCount(count + 1);
        for (int row = 1; row <= count; ++row) {
            sg_a->setCellValues(NumberColumn, row, row);
            sg_a->SetCellText(TextColumn, row, fromCp1251(quest.GetAnswer(row - 1)));
            sg_a->setCellValues(PointsColumn, row, quest.GetPoints(row - 1));
        }
        sg_a->setEditingEnabled(true);
    }
    sg_a->selectCell(selectionColumn(sg_a), 1);
    Panel1Resize();
}

void TFrTestEdit::StoreQuest(int number)
{
    // A row left over from a test that has since been cleared or reloaded names no question.
    if (number < 1 || number > m_test->QuestCount() || number >= sg_q->RowCount())
        return;
    int count = sg_a->RowCount() - 1;
    if (numberIn(sg_a, NumberColumn, count) == 0.0)
        count = 0;
    TQuest &quest = m_test->GetQuest(number - 1);
    quest.SetText(toStoredText(CellValue::toText(sg_q->CellValues(TextColumn, number), sg_q->locale())));
    count = qMin(count, quest.AnswerCount());
    for (int row = 1; row <= count; ++row) {
        quest.SetAnswer(row - 1, toStoredText(sg_a->cellText(TextColumn, row)));
        quest.SetPoints(row - 1, pointsIn(sg_a, row));
    }
}

void TFrTestEdit::SelectAnswerRow(int row)
{
    if (row > 0 && row < sg_a->RowCount())
        sg_a->selectCell(selectionColumn(sg_a), row);
}

void TFrTestEdit::UpdateStatus()
{
    if (QuestRowCount() > 0) {
        Label1->setText(u"Текущий вопрос № "_s + QString::number(CurrentQuest())
            + u"   Всего вопросов в тесте: "_s + QString::number(QuestRowCount()));
    } else {
        Label1->setText(u"В тесте нет ни одного вопроса"_s);
    }
}

void TFrTestEdit::FitPicture()
{
    const QPixmap picture = Image1->pixmap();
    if (m_picture.isEmpty() || picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
        Panel3->setText(NoPictureCaption);
        Image1->hide();
        return;
    }
    Panel3->setText(QString());
    const QRect client = Panel3->contentsRect();
    const QRect placed = fitPicture(picture.size(), client.size());
    Image1->setGeometry(placed.translated(client.topLeft()));
    Image1->show();
}

void TFrTestEdit::EnableEditing()
{
    for (QAction *command : AcList1->actions())
        command->setEnabled(true);
    m_textCommands->setAllowed(true);
    m_editingEnabled = true;
}

void TFrTestEdit::DisableEditing()
{
    for (QAction *command : AcList1->actions()) {
        if (command->property("category").toString() != GlobCategory)
            command->setEnabled(false);
    }
    m_textCommands->setAllowed(false);
    m_editingEnabled = false;
}

void TFrTestEdit::MarkModified()
{
    m_modified = true;
}

void TFrTestEdit::refillFromTest()
{
    {
        const SelectHandlerDetached detached(this);
        // What the editors hold belongs to the test the tables showed before.
        sg_q->CancelCellEdit();
        sg_a->CancelCellEdit();
        m_shownQuest = 0;
        const int count = m_test->QuestCount();
        if (count == 0) {
            ShowQuest(0);
        } else {
            sg_q->setRowCount(count + 1);
            for (int row = 1; row <= count; ++row) {
                const TQuest &quest = m_test->GetQuest(row - 1);
                sg_q->setCellValues(NumberColumn, row, row);
                sg_q->setCellValues(TextColumn, row, fromCp1251(quest.Text()));
                sg_q->setCellValues(PointsColumn, row, quest.MaxPoints());
            }
            ShowQuest(1);
        }
    }
    LabelTN->setText(fromCp1251(m_test->TestName()));
    Panel3Resize();
}

void TFrTestEdit::finishCellEdits()
{
    sg_q->EndCellEdit();
    sg_a->EndCellEdit();
}

void TFrTestEdit::storeEdits()
{
    finishCellEdits();
    if (CurrentQuest() > 0)
        StoreQuest(CurrentQuest());
}

void TFrTestEdit::sg_qSelectCell(int, int row)
{
    if (!m_selectHandlerAttached)
        return;
    const SelectHandlerDetached detached(this);
    if (m_shownQuest > 0)
        StoreQuest(m_shownQuest);
    if (m_test->QuestCount() > 0) {
        ShowQuest(row);
        m_shownQuest = row;
    }
}

void TFrTestEdit::sg_aSelectCell(int, int)
{
    showMaxPoints();
}

void TFrTestEdit::showMaxPoints()
{
    const int quest = CurrentQuest();
    if (quest == 0 || sg_a->cellText(PointsColumn, 1).isEmpty())
        return;
    qint32 best = 0;
    for (int row = 1; row < sg_a->RowCount(); ++row)
        best = qMax(best, pointsIn(sg_a, row));
    sg_q->setCellValues(PointsColumn, quest, best);
}

void TFrTestEdit::sg_qSetEditText()
{
    m_modified = true;
}

void TFrTestEdit::Panel1Resize()
{
    fitNumberColumn(sg_a, NumberColumn, sg_a->RowCount() - 1, 30);
    fitNumberColumn(sg_a, PointsColumn, MaxVariantPoints, 42);
    const int frame = sg_a->width() - sg_a->viewport()->width();
    const int width = Panel1->contentsRect().width() - sg_a->columnWidth(NumberColumn)
        - sg_a->columnWidth(PointsColumn) - frame - 4;
    sg_a->setColumnWidth(TextColumn, qMax(width, 0));
}

void TFrTestEdit::Panel3Resize()
{
    fitNumberColumn(sg_q, NumberColumn, sg_q->RowCount() - 1, 30);
    fitNumberColumn(sg_q, PointsColumn, MaxVariantPoints, 50);
    const int frame = sg_q->width() - sg_q->viewport()->width();
    const int width = Panel2->contentsRect().width() - Panel3->width() - Splitter2->handleWidth()
        - sg_q->columnWidth(NumberColumn) - sg_q->columnWidth(PointsColumn) - frame - 4;
    sg_q->setColumnWidth(TextColumn, qMax(width, 0));
    FitPicture();
}

bool TFrTestEdit::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == Panel3 || watched == sg_q->viewport())
            Panel3Resize();
        else if (watched == Panel1 || watched == sg_a->viewport())
            Panel1Resize();
        break;
    case QEvent::KeyPress:
        if (watched == sg_q || watched == sg_a) {
            bool handled = false;
            guarded(this, [&] {
                handled = startEditWithKey(
                    static_cast<TTEZFormatStringGrid *>(watched), static_cast<QKeyEvent *>(event));
            });
            return handled;
        }
        if (auto *grid = gridEditedBy(watched); grid && qobject_cast<QLineEdit *>(watched)) {
            bool handled = false;
            guarded(this, [&] { handled = confirmLineEdit(grid, static_cast<QKeyEvent *>(event)); });
            if (handled)
                return true;
        }
        break;
    case QEvent::MouseButtonDblClick:
        if (watched == LabelTN && m_editingEnabled)
            guarded(this, [this] { Ac_EditTestNameExecute(); });
        else if (watched == Panel3 || watched == Image1)
            guarded(this, [this] { Ac_LoadPictureExecute(); });
        break;
    case QEvent::ShortcutOverride:
        // Ctrl+A adds a variant also while a text is being typed; the editors would select all.
        if (gridEditedBy(watched)
            && static_cast<QKeyEvent *>(event)->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_A))
            return true;
        break;
    case QEvent::FocusOut:
        if (auto *grid = gridEditedBy(watched))
            editorLostFocus(grid, static_cast<QFocusEvent *>(event)->reason());
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

TTEZFormatStringGrid *TFrTestEdit::gridEditedBy(QObject *editor) const
{
    for (TTEZFormatStringGrid *grid : { sg_q, sg_a }) {
        if (grid->InEdit() && grid->Columns(grid->EditCol())->Editor() == editor)
            return grid;
    }
    return nullptr;
}

void TFrTestEdit::editorLostFocus(TTEZFormatStringGrid *grid, Qt::FocusReason reason)
{
    // The grid ends an edit whose editor loses the focus by taking the focus itself; when the
    // teacher clicked or tabbed into another control, that control gets it back, so what is typed
    // next goes where the teacher looks.
    QWidget *next = QApplication::focusWidget();
    const bool toAnotherControl = reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason
        || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    if (!toAnotherControl || !next || next == grid || grid->isAncestorOf(next))
        return;
    grid->EditorExit(grid->Columns(grid->EditCol())->Editor());
    next->setFocus(reason);
}

bool TFrTestEdit::confirmLineEdit(TTEZFormatStringGrid *grid, QKeyEvent *key)
{
    if (key->modifiers() & ~Qt::KeypadModifier)
        return false;
    int step = 0;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        break;
    case Qt::Key_Up:
        step = -1;
        break;
    case Qt::Key_Down:
        step = 1;
        break;
    default:
        return false;
    }
    const int column = grid->EditCol();
    const int row = grid->EditRow() + step;
    // Hiding the editor gives the focus to the table, as leaving the edit by Tab does.
    grid->EndCellEdit();
    if (row >= 1 && row < grid->RowCount())
        grid->selectCell(column, row);
    return true;
}

bool TFrTestEdit::startEditWithKey(TTEZFormatStringGrid *grid, QKeyEvent *key)
{
    if (!grid->isEditingEnabled() || grid->InEdit())
        return false;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key->text();
    if (text.isEmpty() || !text.at(0).isPrint() || text.at(0).isSpace())
        return false;
    int column = grid->currentColumn();
    const int row = grid->currentGridRow();
    if (column < grid->fixedCols() || row < 1)
        return false;
    // "М.балл" is never typed in: typing on a question row edits the question's text.
    if (grid == sg_q && column == PointsColumn) {
        column = TextColumn;
        sg_q->selectCell(column, row);
    }
    QWidget *editor = grid->Columns(column)->Editor();
    const auto *line = qobject_cast<QLineEdit *>(editor);
    if (!editor || (line && line->isReadOnly()))
        return false;
    grid->BeginCellEdit(column, row);
    if (!grid->InEdit())
        return false;
    // A question's text is kept: the character goes after it.
    if (auto *memo = qobject_cast<QPlainTextEdit *>(editor))
        memo->moveCursor(QTextCursor::End);
    QKeyEvent typed(QEvent::KeyPress, key->key(), key->modifiers(), text, key->isAutoRepeat(), key->count());
    QCoreApplication::sendEvent(editor, &typed);
    return true;
}

void TFrTestEdit::setQuestPlaceholder()
{
    const SelectHandlerDetached detached(this);
    sg_q->setRowCount(2);
    sg_q->setCellValues(NumberColumn, 1, 0);
    sg_q->setCellValues(TextColumn, 1, QString());
    sg_q->setCellValues(PointsColumn, 1, CellValue::null());
    sg_q->setEditingEnabled(false);
}

void TFrTestEdit::setAnswerPlaceholder()
{
    sg_a->setRowCount(2);
    sg_a->setCellValues(NumberColumn, 1, 0);
    sg_a->SetCellText(TextColumn, 1, QString());
    sg_a->setCellValues(PointsColumn, 1, 0);
    sg_a->setEditingEnabled(false);
}

void TFrTestEdit::showPicture(const BmpPicture &picture)
{
    m_picture = picture;
    if (picture.isEmpty())
        Image1->clear();
    else
        Image1->setPixmap(QPixmap::fromImage(picture.toImage()));
    FitPicture();
}

void TFrTestEdit::Ac_AddQuestExecute()
{
    storeEdits();
    // One question more and no save would work any more.
    if (m_test->QuestCount() >= MaxLayoutCount) {
        Dialogs::warning(this,
            u"В тесте уже %1 вопросов: больше файл теста не вмещает.\rНовый вопрос не добавлен."_s.arg(
                MaxLayoutCount));
        return;
    }
    int added = 0;
    {
        const SelectHandlerDetached detached(this);
        if (QuestRowCount() > 0)
            sg_q->setRowCount(sg_q->RowCount() + 1);
        showPicture(BmpPicture());
        added = m_test->AddQuest() + 1;
        ShowQuest(added);
        // The new question's text is what comes next; "М.балл" would swallow what is typed.
        sg_q->selectCell(TextColumn, added);
    }
    m_shownQuest = added;
    UpdateStatus();
    m_modified = true;
    Panel3Resize();
    sg_q->setFocus(Qt::OtherFocusReason);
}

void TFrTestEdit::Ac_DelQuestExecute()
{
    finishCellEdits();
    if (QuestRowCount() == 0)
        return;
    const int deleted = sg_q->currentGridRow();
    const QString text = CellValue::toText(sg_q->CellValues(TextColumn, deleted), sg_q->locale());
    if (!text.isEmpty()) {
        const Dialogs::Message question { u"Подтверждение"_s,
            u"Вы действительно хотите удалить вопрос №"_s + QString::number(deleted) + u'?',
            Dialogs::Icon::Question, Dialogs::Yes | Dialogs::No, Dialogs::No };
        if (Dialogs::ask(this, question) != Dialogs::Yes)
            return;
    }
    if (sg_q->RowCount() == 2) {
        m_test->DeleteQuest(0);
        ShowQuest(0);
    } else {
        for (int row = deleted; row < sg_q->RowCount() - 1; ++row) {
            sg_q->setCellValues(TextColumn, row, sg_q->CellValues(TextColumn, row + 1));
            sg_q->setCellValues(PointsColumn, row, sg_q->CellValues(PointsColumn, row + 1));
        }
        m_test->DeleteQuest(deleted - 1);
        m_shownQuest = 0; // nothing is stored from the deleted question
        ShowQuest(deleted);
        const SelectHandlerDetached detached(this);
        sg_q->setRowCount(sg_q->RowCount() - 1);
    }
    UpdateStatus();
    m_modified = true;
    Panel3Resize();
}

void TFrTestEdit::moveQuestRow(int from, int to)
{
    swapValues(sg_q, TextColumn, from, to);
    swapValues(sg_q, PointsColumn, from, to);
    m_test->ExchangeQuests(from - 1, to - 1);
    // The answers table and the picture go on showing the moved question, now numbered `to`.
    const SelectHandlerDetached detached(this);
    m_shownQuest = to;
    sg_q->selectCell(selectionColumn(sg_q), to);
}

void TFrTestEdit::Ac_q_upExecute()
{
    finishCellEdits();
    const int quest = CurrentQuest();
    if (quest > 1)
        moveQuestRow(quest, quest - 1);
    UpdateStatus();
    m_modified = true;
}

void TFrTestEdit::Ac_q_downExecute()
{
    finishCellEdits();
    const int quest = CurrentQuest();
    if (quest > 0 && quest < QuestRowCount())
        moveQuestRow(quest, quest + 1);
    UpdateStatus();
    m_modified = true;
}

void TFrTestEdit::Ac_AddAnswerExecute()
{
    finishCellEdits();
    const int quest = CurrentQuest();
    if (quest == 0) {
        Dialogs::warning(this, u"Не выбран вопрос, на который \rВы хотите добавить вариант ответа"_s);
        return;
    }
    if (m_test->GetQuest(quest - 1).AnswerCount() >= MaxLayoutCount) {
        Dialogs::warning(this,
            u"У вопроса уже %1 вариантов ответа: больше файл теста не вмещает.\rНовый вариант не добавлен."_s
                .arg(MaxLayoutCount));
        return;
    }
    int row = 1;
    if (AnswerRowCount() > 0) {
        sg_a->setRowCount(sg_a->RowCount() + 1);
        row = sg_a->RowCount() - 1;
    }
    sg_a->setCellValues(NumberColumn, row, row);
    sg_a->SetCellText(TextColumn, row, QString());
    sg_a->setCellValues(PointsColumn, row, 0);
    m_test->GetQuest(quest - 1).AddAnswer(QByteArray(), 0);
    sg_a->setEditingEnabled(true);
    // What the teacher types next is the new variant's text.
    sg_a->selectCell(TextColumn, row);
    UpdateStatus();
    Panel1Resize();
    m_modified = true;
    sg_a->setFocus(Qt::OtherFocusReason);
}

void TFrTestEdit::Ac_DelAnswerExecute()
{
    finishCellEdits();
    const int quest = CurrentQuest();
    if (AnswerRowCount() == 0 || quest == 0)
        return;
    const int deleted = sg_a->currentGridRow();
    if (!sg_a->cellText(TextColumn, deleted).isEmpty()) {
        const Dialogs::Message question { u"Подтверждение"_s,
            u"Вы действительно хотите удалить вариант ответа №"_s + QString::number(deleted) + u'?',
            Dialogs::Icon::Question, Dialogs::Yes | Dialogs::No, Dialogs::No };
        if (Dialogs::ask(this, question) != Dialogs::Yes)
            return;
    }
    TQuest &shown = m_test->GetQuest(quest - 1);
    shown.DeleteAnswer(deleted - 1);
    if (shown.AnswerCount() == 0)
        sg_a->setEditingEnabled(false);
    {
        const QScopedValueRollback filling(m_fillingAnswers, true);
        for (int row = deleted; row < sg_a->RowCount() - 1; ++row) {
            sg_a->SetCellText(TextColumn, row, sg_a->cellText(TextColumn, row + 1));
            sg_a->setCellValues(PointsColumn, row, sg_a->CellValues(PointsColumn, row + 1));
        }
    }
    if (sg_a->RowCount() > 2)
        sg_a->setRowCount(sg_a->RowCount() - 1);
    else
        setAnswerPlaceholder();
    // The best points may have gone with the variant.
    sg_aSelectCell(sg_a->currentColumn(), sg_a->currentGridRow());
    UpdateStatus();
    m_modified = true;
    Panel1Resize();
}

void TFrTestEdit::moveAnswerRow(int from, int to)
{
    const QString text = sg_a->cellText(TextColumn, from);
    sg_a->SetCellText(TextColumn, from, sg_a->cellText(TextColumn, to));
    sg_a->SetCellText(TextColumn, to, text);
    swapValues(sg_a, PointsColumn, from, to);
    SelectAnswerRow(to);
}

void TFrTestEdit::Ac_a_upExecute()
{
    finishCellEdits();
    const int answer = CurrentAnswer();
    if (answer > 1)
        moveAnswerRow(answer, answer - 1);
    m_modified = true;
}

void TFrTestEdit::Ac_a_downExecute()
{
    finishCellEdits();
    const int answer = CurrentAnswer();
    if (answer > 0 && answer < AnswerRowCount())
        moveAnswerRow(answer, answer + 1);
    m_modified = true;
}

Dialogs::Button TFrTestEdit::AskSaveChanges()
{
    return Dialogs::ask(this,
        { u"Подтверждение"_s, u"Тест был изменён!\rСохранить изменения?"_s, Dialogs::Icon::Question,
            Dialogs::Yes | Dialogs::No | Dialogs::Cancel, Dialogs::Yes });
}

bool TFrTestEdit::SaveTest()
{
    storeEdits();
    QString path = m_test->FileName();
    if (path.isEmpty()) {
        path = SDialog->choose();
        if (path.isEmpty())
            return false;
    }
    const TResultCode code = m_test->SaveToFile(path);
    if (code == rcWriteError) {
        Dialogs::error(this, fileFailureMessage(FileAction::WriteTest, path, m_test->saveFailureReason()));
        return false;
    }
    if (code != rcOk) {
        reportResult(code);
        return false;
    }
    m_modified = false;
    return true;
}

void TFrTestEdit::reportResult(TResultCode code)
{
    Dialogs::error(this, ResultMessages[code].toString());
}

bool TFrTestEdit::leaveCurrentTest()
{
    storeEdits();
    if (!m_modified)
        return true;
    switch (AskSaveChanges()) {
    case Dialogs::Yes:
        return SaveTest();
    case Dialogs::No:
        return true;
    default:
        return false;
    }
}

void TFrTestEdit::ClearEditor()
{
    const SelectHandlerDetached detached(this);
    sg_q->CancelCellEdit();
    sg_a->CancelCellEdit();
    m_shownQuest = 0;
    m_test->Clear();
    ShowQuest(0);
}

void TFrTestEdit::EditTestName()
{
    finishCellEdits();
    const QByteArray name = InputTestName(m_test->TestName(), this);
    m_test->setTestName(name);
    LabelTN->setText(fromCp1251(name));
    m_modified = true;
}

void TFrTestEdit::AdjustRowHeights()
{
    for (TTEZFormatStringGrid *grid : { sg_q, sg_a })
        grid->setDefaultRowHeight(rowHeightForFont(grid->font(), grid->logicalDpiY()));
}

void TFrTestEdit::applyTablesFont(const QFont &font)
{
    m_font.font = font;
    for (TTEZFormatStringGrid *grid : { sg_q, sg_a }) {
        applyFontPreference(*grid, m_font);
        // A header takes the desktop's header font, not its table's, unless it is given one.
        grid->horizontalHeader()->setFont(font);
    }
}

void TFrTestEdit::Ac_NewTestExecute()
{
    if (!leaveCurrentTest())
        return;
    ClearEditor();
    EnableEditing();
    m_test->setTestName(toCp1251(u"Новый тест"_s).value());
    EditTestName();
    UpdateStatus();
}

void TFrTestEdit::Ac_LoadTestExecute()
{
    storeEdits();
    // The first row is the selected one when the loaded test is shown, so nothing of this test
    // is stored into that one.
    if (CurrentQuest() > 0)
        ShowQuest(1);
    if (!leaveCurrentTest())
        return;
    const QString path = ODialog->choose();
    if (path.isEmpty()) {
        // The test stays as it was, and so does its changed mark: closing still asks about it.
        Panel3Resize();
        return;
    }
    loadTestFile(path);
}

void TFrTestEdit::loadTestFile(const QString &path)
{
    {
        // Whatever the load leaves in the test, also when it fails, is what the tables show.
        const auto refill = qScopeGuard([this] { refillFromTest(); });
        const TResultCode code = m_test->LoadFromFile(path);
        if (code != rcOk)
            reportResult(code);
    }
    EnableEditing();
    m_modified = false;
}

void TFrTestEdit::Ac_SaveTestExecute()
{
    SaveTest();
}

void TFrTestEdit::Ac_SaveAsExecute()
{
    const QString path = SDialog->choose();
    if (path.isEmpty())
        return;
    // A save that does not happen leaves the test with the file it came from.
    const QString previous = m_test->FileName();
    auto keepPrevious = qScopeGuard([this, previous] { m_test->setFileName(previous); });
    m_test->setFileName(path);
    if (SaveTest())
        keepPrevious.dismiss();
}

void TFrTestEdit::Ac_EditTestNameExecute()
{
    EditTestName();
}

void TFrTestEdit::Ac_RollbackExecute()
{
    {
        const auto refill = qScopeGuard([this] { refillFromTest(); });
        TResultCode code = rcOk;
        const QString path = m_test->FileName().trimmed();
        if (path.isEmpty())
            m_test->Clear();
        else
            code = m_test->LoadFromFile(path);
        if (code != rcOk)
            reportResult(code);
    }
    m_modified = false;
}

void TFrTestEdit::Ac_LoadPictureExecute()
{
    const int quest = CurrentQuest();
    if (quest == 0)
        return;
    const QString path = OPD->choose();
    if (!path.isEmpty()) {
        const std::optional<BmpPicture> picture = PictureIntake::readPicture(path, this);
        if (!picture) {
            Dialogs::error(
                this, u"Не могу прочитать изображение из файла\r%1"_s.arg(QDir::toNativeSeparators(path)));
            return;
        }
        showPicture(*picture);
        m_modified = true;
    }
    m_test->GetQuest(quest - 1).Picture() = m_picture;
    FitPicture();
}

void TFrTestEdit::Ac_DeletePictureExecute()
{
    const int quest = CurrentQuest();
    if (quest == 0)
        return;
    m_test->GetQuest(quest - 1).Picture().clear();
    showPicture(BmpPicture());
    m_modified = true;
}

void TFrTestEdit::Ac_FontTuneExecute()
{
    const std::optional<QFont> chosen = FontDialog1->choose(sg_q->font());
    if (!chosen)
        return;
    applyTablesFont(*chosen);
    AdjustRowHeights();
    Panel1Resize();
    Panel3Resize();
}
