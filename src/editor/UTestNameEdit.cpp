#include "UTestNameEdit.h"

#include "CommandGuard.h"
#include "Cp1251.h"
#include "Cp1251Validator.h"
#include "DialogFrame.h"
#include "Dialogs.h"
#include "Limits.h"
#include "MinutesEdit.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace {

const QString newTestName = u"Новый тест"_s;
const QString studentPrompt = u"Введите здесь Ваше имя"_s;
const QString anonymousName = u"Анонимный пользователь"_s;

bool isBlank(QChar character)
{
    return character.unicode() <= 32;
}

} // namespace

TFStrEdit::TFStrEdit(QWidget *parent)
    : QDialog(parent),
      Edit1(new QLineEdit(this)),
      BitBtn1(new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), u"OK"_s, this)),
      BitBtn2(new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), u"Отмена"_s, this)),
      Panel1(new QWidget(this)),
      CheckBox1(new QCheckBox(u"Ограничение по времени"_s, Panel1)),
      RxCalcEdit1(new MinutesEdit(MaxTimeLimitMinutes, Panel1)),
      Label1(new QLabel(u"минут"_s, Panel1))
{
    setObjectName(u"FStrEdit"_s);
    setWindowFlags(FixedDialogFrame);
    Edit1->setObjectName(u"Edit1"_s);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    BitBtn2->setObjectName(u"BitBtn2"_s);
    Panel1->setObjectName(u"Panel1"_s);
    CheckBox1->setObjectName(u"CheckBox1"_s);
    RxCalcEdit1->setObjectName(u"RxCalcEdit1"_s);
    Label1->setObjectName(u"Label1"_s);

    Edit1->setValidator(new Cp1251Validator(Edit1));
    BitBtn1->setDefault(true);

    RxCalcEdit1->setEnabled(false);
    Label1->setBuddy(RxCalcEdit1);

    auto *panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(CheckBox1);
    panelLayout->addWidget(RxCalcEdit1);
    panelLayout->addWidget(Label1);
    Panel1->hide();

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(Panel1);
    buttonRow->addStretch();
    buttonRow->addWidget(BitBtn1);
    buttonRow->addWidget(BitBtn2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Edit1);
    layout->addStretch();
    layout->addLayout(buttonRow);

    // The order of the layout, not of creation.
    setTabOrder(Edit1, CheckBox1);
    setTabOrder(CheckBox1, RxCalcEdit1);
    setTabOrder(RxCalcEdit1, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);

    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this](bool) { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connectGuarded(CheckBox1, &QCheckBox::toggled, this, [this](bool) { CheckBox1Click(); });
}

QString TFStrEdit::trimmedText() const
{
    const QString text = Edit1->text();
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin);
}

quint16 TFStrEdit::timeLimitSeconds()
{
    // The field may hold text that it has not taken as its value yet (an emptied field).
    RxCalcEdit1->interpretText();
    return static_cast<quint16>(RxCalcEdit1->value() * 60);
}

void TFStrEdit::showEvent(QShowEvent *event)
{
    // The window keeps one size, grown only where its texts need more room.
    setFixedSize(QSize(510, 110).expandedTo(sizeHint()));
    QDialog::showEvent(event);
}

void TFStrEdit::BitBtn1Click()
{
    if (!trimmedText().isEmpty())
        accept();
    else
        Dialogs::warning(this, u"Не введён ни один символ\rПожалуйста, заполните поле ввода."_s);
}

void TFStrEdit::CheckBox1Click()
{
    RxCalcEdit1->setEnabled(CheckBox1->isChecked());
}

QByteArray InputTestName(const QByteArray &currentName, QWidget *parent)
{
    TFStrEdit dialog(parent);
    const QString name = fromCp1251(currentName);
    dialog.setWindowTitle(
        name.isEmpty() || name == newTestName ? u"Ввод названия теста"_s : u"Изменение названия теста"_s);
    // The field has no label of its own; the caption says what it asks for.
    dialog.Edit1->setAccessibleName(dialog.windowTitle());
    dialog.Edit1->setText(name);
    // The offered name is selected, so a name typed straight away replaces it.
    dialog.Edit1->selectAll();
    if (dialog.exec() != QDialog::Accepted)
        return currentName;
    return toCp1251(dialog.trimmedText()).value();
}

bool InputStudNameTime(TStudNameTime &nameTime, QWidget *parent)
{
    TFStrEdit dialog(parent);
    dialog.setWindowTitle(u"Ввод имени"_s);
    dialog.Edit1->setAccessibleName(dialog.windowTitle());
    dialog.Edit1->setText(studentPrompt);
    dialog.Panel1->show();
    dialog.Edit1->selectAll();

    // Отмена, Esc and the close box take back the command: no test starts that nobody asked for.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QString name = dialog.trimmedText();
    if (name == studentPrompt)
        name = anonymousName;
    nameTime.StudName = toCp1251(name).value();
    // Taken whether or not the limit is ticked: the box only enables the field, which starts at 0.
    nameTime.TimeLimit = dialog.timeLimitSeconds();
    return true;
}
