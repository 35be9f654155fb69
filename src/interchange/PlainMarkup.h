#pragma once

#include <QString>

// Marked-up texts of learning platforms reduced to the plain text a test holds, and plain text
// written as HTML that reduces back to itself. Line breaks are "\n".

// Tags dropped, <br> and the ends of paragraphs, divisions, list items and rows as line breaks,
// runs of blanks as one blank, character references decoded (&nbsp; as a blank).
QString htmlToPlain(const QString &html);

// Emphasis, code and heading marks dropped, links as their text, escaped characters as themselves.
QString markdownToPlain(const QString &markdown);

// Special characters escaped, line breaks as <br>, and blanks that HTML would fold away as
// references, so that htmlToPlain gives the same text back.
QString plainToHtml(const QString &text);
