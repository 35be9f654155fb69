#include "UTestNameEdit.h"

#include "CommandGuard.h"
#include "Cp1251.h"
#include "Cp1251Validator.h"
#include "DialogFrame.h"
#include "Dialogs.h"
#include "Limits.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString newTestName = u"Новый тест"_s;
const QString studentPrompt = u"Введите здесь Ваше имя"_s;
const QString anonymousName = u"Анонимный пользователь"_s;

bool isBlank(QChar character)
{
    return character.unicode() <= 32;
}

// A number of minutes that becomes the longest limit when more is typed: refusing the key that
// goes beyond would leave a shorter limit than the one intended ("2000" would stay "200").
class MinutesEdit final : public QDoubleSpinBox
{
public:
    using QDoubleSpinBox::QDoubleSpinBox;

    QValidator::State validate(QString &input, int &position) const override
    {
        const QValidator::State state = QDoubleSpinBox::validate(input, position);
        bool isNumber = false;
        const double minutes = locale().toDouble(input, &isNumber);
        if (state != QValidator::Invalid || !isNumber || minutes <= maximum())
            return state;
        input = textFromValue(maximum());
        position = int(input.size());
        return QValidator::Acceptable;
    }
};

} // namespace

TFStrEdit::TFStrEdit(QWidget *parent)
    : QDialog(parent),
      Edit1(new QLineEdit(this)),
      BitBtn1(new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), u"OK"_s, this)),
      BitBtn2(new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), u"Отмена"_s, this)),
      Panel1(new QWidget(this)),
      CheckBox1(new QCheckBox(u"Ограничение по времени"_s, Panel1)),
      RxCalcEdit1(new MinutesEdit(Panel1)),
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

    RxCalcEdit1->setButtonSymbols(QAbstractSpinBox::NoButtons);
    RxCalcEdit1->setRange(0, MaxTimeLimitMinutes);
    RxCalcEdit1->setDecimals(2);
    RxCalcEdit1->setEnabled(false);
    Label1->setBuddy(RxCalcEdit1);
    // A field left empty means no limit rather than the last number it held.
    RxCalcEdit1->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);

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
    // nearbyint rounds in the default mode, to nearest with halves to even.
    return static_cast<quint16>(std::nearbyint(RxCalcEdit1->value()) * 60);
}

void TFStrEdit::keyPressEvent(QKeyEvent *event)
{
    // Esc is the key of the cancel button; while that button is hidden only the close box closes.
    if (event->matches(QKeySequence::Cancel) && BitBtn2->isHidden())
        return;
    QDialog::keyPressEvent(event);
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

void InputStudNameTime(TStudNameTime &nameTime, QWidget *parent)
{
    TFStrEdit dialog(parent);
    dialog.setWindowTitle(u"Ввод имени"_s);
    dialog.Edit1->setAccessibleName(dialog.windowTitle());
    dialog.Edit1->setText(studentPrompt);
    dialog.BitBtn2->hide();
    dialog.Panel1->show();
    dialog.Edit1->selectAll();

    QString name = dialog.exec() == QDialog::Accepted ? dialog.trimmedText() : anonymousName;

    if (name == studentPrompt)
        name = anonymousName;
    nameTime.StudName = toCp1251(name).value();
    // Taken whether or not the limit is ticked: the box only enables the field, which starts at 0.
    nameTime.TimeLimit = dialog.timeLimitSeconds();
}
