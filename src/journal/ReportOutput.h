#pragma once

#include "Dialogs.h"

#include <functional>

class QPagedPaintDevice;
class QWidget;

// Where printed reports go: a PDF file chosen with the save chooser, or the printer chosen in the
// print chooser, both landscape A4.
using PagePainter = std::function<void(QPagedPaintDevice &)>;

// Asks for the file (nothing happens when cancelled) and writes the pages into it; a file that
// cannot be written is reported.
void saveReportAsPdf(
    QWidget *parent, const Dialogs::FileRequest &request, const QString &title, const PagePainter &paint);
void printReport(QWidget *parent, const PagePainter &paint);

// "Не могу записать файл" with the path and the system's reason, as the editor says it.
void showWriteFailure(QWidget *parent, const QString &path, const QString &systemReason);
