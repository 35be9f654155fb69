#pragma once

#include "BankReport.h"
#include "DraftQuest.h"

#include <QByteArray>

class TozmTest;

// Question banks in Moodle's XML: multiple-choice questions (one or several right answers, by their
// fractions) and true/false ones, their HTML reduced to plain text, the first embedded picture as the
// question's picture and the question's default grade as its points. Other kinds of question, and a
// file that is not well-formed from where it breaks, are reported.
void readMoodleXml(const QByteArray &bytes, BankReport &report, const DraftSink &take);

// The test as Moodle's XML: a category named after the test, then a single-answer multiple-choice
// question for each question, its points as the default grade and each variant's as a fraction of
// them, its picture embedded as PNG.
QByteArray moodleXml(const TozmTest &test);
