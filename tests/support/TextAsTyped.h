#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>

// Texts from tests, results and other computers that Qt would read as markup if let: a tag alone,
// comparison signs that look like one, and a name in bold tags.
inline const QStringList MarkupLikeTexts { QStringLiteral("<b>"), QStringLiteral("a < b и b > c"),
    QStringLiteral("<b>Vasya</b>") };

// Whether the label shows its text as typed: a label reads markup from its text unless it is set
// to plain text or the text looks like none.
inline bool showsTextAsTyped(const QLabel *label)
{
    switch (label->textFormat()) {
    case Qt::PlainText:
        return true;
    case Qt::AutoText:
        return !Qt::mightBeRichText(label->text());
    default:
        return false;
    }
}
