/*
 * Builds the dialog from a note, a minutes field and the two buttons, and hands the entered figure
 * to the caller through minutes().
 */
#include "ExtraTimeDialog.h"

#include "Limits.h"
#include "MinutesEdit.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

ExtraTimeDialog::ExtraTimeDialog(QWidget *parent)
    : QDialog(parent), m_minutes(new MinutesEdit(MaxTimeLimitMinutes, this))
{
    setWindowTitle(u"Добавить время"_s);
    m_minutes->setValue(5);
    m_minutes->setFixedWidth(60);
    auto *label = new QLabel(u"&Дополнительное время, минут:"_s, this);
    // The ampersand in the label makes a shortcut that moves the focus to its buddy, the minutes
    // field.
    label->setBuddy(m_minutes);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Set by hand, so the caption does not depend on a loaded Qt translation.
    buttons->button(QDialogButtonBox::Cancel)->setText(u"Отмена"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_minutes);
    auto *layout = new QVBoxLayout(this);
    auto *note = new QLabel(u"Программе учащегося время добавляется, если тест у неё ещё не запущен; "
                            u"учащемуся в браузере — сразу, даже во время теста."_s,
        this);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

int ExtraTimeDialog::minutes() const
{
    // Text still being typed is turned into a value first; otherwise value() could give the
    // earlier figure.
    m_minutes->interpretText();
    return m_minutes->value();
}
