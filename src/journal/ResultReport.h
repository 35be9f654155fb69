#pragma once

#include <QLocale>

class QPagedPaintDevice;
class TozmTest;

// The printed result of one student: the rows of the results summary, then every question with the
// variant the student chose and the right ones. Gives the number of pages drawn.
int paintResultReport(QPagedPaintDevice &device, const TozmTest &result, const QLocale &locale = QLocale());
