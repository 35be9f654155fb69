/*
 * Filters a field's text in place: validate() splits the input into kept and refused characters,
 * writes the kept ones back and has showCp1251Refusal() name the others.
 */
#include "Cp1251Validator.h"

#include "Cp1251.h"

#include <QToolTip>
#include <QWidget>

using namespace Qt::StringLiterals;

QValidator::State Cp1251Validator::validate(QString &input, int &position) const
{
    QString kept;
    QString refused;
    kept.reserve(input.size());
    int keptPosition = position;
    for (qsizetype i = 0; i < input.size(); ++i) {
        if (cp1251CanHold(input.at(i))) {
            kept += input.at(i);
            continue;
        }
        refused += input.at(i);
        // Only characters dropped before the cursor shift it: at position 3, with the second of
        // three characters refused, it moves to 2 and stays behind the third.
        if (i < position)
            --keptPosition;
    }
    input = kept;
    position = keptPosition;
    if (!refused.isEmpty())
        showCp1251Refusal(qobject_cast<QWidget *>(parent()), refused);
    // Invalid would make the field reject the whole edit, the kept characters included.
    return Acceptable;
}

void showCp1251Refusal(QWidget *field, const QString &refused)
{
    if (!field || refused.isEmpty())
        return;
    QString tip;
    if (refused.size() == 1) {
        tip = u"Символа «%1» нет в кодовой странице 1251: в тесте его не сохранить"_s.arg(refused);
    } else {
        QStringList shown;
        for (const QChar character : refused) {
            // At most five different characters are listed, while the number in the tip counts
            // repeats too.
            if (shown.size() < 5 && !shown.contains(QString(character)))
                shown << QString(character);
        }
        tip = u"Пропущено символов, которых нет в кодовой странице 1251: %1 (%2)"_s.arg(refused.size())
                  .arg(shown.join(u' '));
    }
    QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), tip, field);
}
