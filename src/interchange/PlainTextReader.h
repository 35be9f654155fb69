#pragma once

#include "BankReport.h"
#include "DraftQuest.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <functional>

// The questions of a plain document as teachers type it: a numbered question ("1." or "1)"), its
// variants on the lines after ("а)", "a)", "-" or "*" before each), the right ones marked with "*"
// or "+" at the start. Other lines continue the question, or the variant above them.
void readPlainText(const QString &text, BankReport &report, const DraftSink &take);

// A line of a typed document: a paragraph of a word processor, with what its formatting says.
struct TypedLine
{
    QString text;
    // The whole text is bold or underlined: where no variant of a question is marked, such
    // variants are its right ones.
    bool emphasized = false;
    // An image file in the paragraph: after a question's text and before its variants, the
    // question's picture.
    QByteArray picture;
};

// The same for the lines of a document; `place` names where line N stands.
void readTypedLines(const QList<TypedLine> &lines, const std::function<QString(int)> &place,
    BankReport &report, const DraftSink &take);
