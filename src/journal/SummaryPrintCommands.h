#pragma once

class TFTestResults;
class TozmTest;

// Adds "Печать..." (also Ctrl+P) and "Сохранить в PDF..." beside the OK button of the results
// summary, for the result it shows: the summary's rows, then every question with the student's
// answer and the right one. The result must outlive the window.
void addResultPrintCommands(TFTestResults &summary, const TozmTest &result);

class QWidget;

// The results summary of the result, modal over `parent`, with those commands.
void showPrintableTestResults(const TozmTest &result, QWidget *parent = nullptr);
