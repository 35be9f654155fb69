#pragma once

#include "BankReport.h"
#include "DraftQuest.h"

#include <QByteArray>

// Questions typed in a Word (.docx) or LibreOffice (.odt) document, read as typed plain text is
// (see readPlainText) from the document's paragraphs: a list's numbers and letters count as typed,
// a variant wholly in bold or underlined is right where no "*" or "+" marks one, and a picture after
// a question's text is the question's picture. Places are the paragraphs' numbers.
void readDocument(const QByteArray &archive, BankReport &report, const DraftSink &take);
