#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>

// Grading of a result from its score S and maximum score M, and the naming of result files.

// S / M, or exactly 1 when M is 0 (a test where no variant carries points).
long double KnowledgeCoef(qint32 score, qint32 maxScore);

// The grade of the results summary: 5 S / M rounded to the nearest whole number, an exact half
// going to the even neighbour; 5 when M is 0.
int FivePointGrade(qint32 score, qint32 maxScore);

// The grade of the viewer's status line: 5 S / M rounded with an exact half going away from zero;
// 5 when M is 0.
int statusLineGrade(qint32 score, qint32 maxScore);

// The coefficient with exactly three decimals, a half rounded away from zero, written with the
// locale's decimal separator and no group separator.
QString coefficientText(long double coef, const QLocale &locale = QLocale());

// A path in `directory` for a new result file, "<student>-<test>.ozr", or with "-1", "-2", ...
// before the extension when that name is taken. The names (code page 1251) lose backslashes,
// slashes, full stops and control characters and are shortened so that the file name fits the
// file system. Nothing is created.
QString MakeResultFileName(const QString &directory, const QByteArray &studName, const QByteArray &testName);
