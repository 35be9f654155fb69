#include "Cp1251TextGuard.h"

#include "Cp1251.h"
#include "Cp1251Validator.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Removes, within the changed range, every character that is neither a line break nor one the
// code page holds, and gives them. Removing changes the document again; that second change finds
// nothing to remove.
QString dropUnholdable(QTextDocument *document, int position, int added)
{
    QString refused;
    const int end = qMin(position + added, document->characterCount() - 1);
    for (int at = end - 1; at >= position; --at) {
        const QChar character = document->characterAt(at);
        const bool lineBreak = character == QChar::ParagraphSeparator || character == QChar::LineSeparator;
        if (lineBreak || cp1251CanHold(character))
            continue;
        QTextCursor cursor(document);
        cursor.setPosition(at);
        cursor.setPosition(at + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        refused.prepend(character);
    }
    return refused;
}

} // namespace

void keepCp1251Only(QPlainTextEdit *edit)
{
    QTextDocument *document = edit->document();
    QObject::connect(
        document, &QTextDocument::contentsChange, edit, [edit, document](int position, int, int added) {
            if (added > 0)
                showCp1251Refusal(edit, dropUnholdable(document, position, added));
        });
}
