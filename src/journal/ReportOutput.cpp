/*
 * Sends a painted report to a PDF file or a printer. Both ways set the same page layout before
 * handing the device to the caller's painting function, which therefore sees the same kind of page
 * either way.
 */
#include "ReportOutput.h"

#include "FileFailure.h"
#include "WholeFileCommit.h"

#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

// The margins are in points, the default unit of QPageLayout, so 15 is a little over 5 mm.
QPageLayout reportPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(15, 15, 15, 15));
}

} // namespace

void saveReportAsPdf(
    QWidget *parent, const Dialogs::FileRequest &request, const QString &title, const PagePainter &paint)
{
    const QString path = Dialogs::provider().saveFileName(parent, request);
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file, so an existing report stays as it was until the
    // commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        showWriteFailure(parent, path, file.errorString());
        return;
    }
    {
        // The writer lives in its own block so that it is destroyed, and the PDF complete, before
        // the file is committed. The painting function must have ended its painter by then.
        QPdfWriter writer(&file);
        writer.setTitle(title);
        writer.setPageLayout(reportPageLayout());
        paint(writer);
    }
    if (QString reason; !commitWholeFile(file, &reason))
        showWriteFailure(parent, path, reason);
}

void printReport(QWidget *parent, const PagePainter &paint)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(reportPageLayout());
    if (Dialogs::provider().print(parent, printer))
        paint(printer);
}

void showWriteFailure(QWidget *parent, const QString &path, const QString &systemReason)
{
    Dialogs::error(parent, fileFailureMessage(FileAction::Write, path, systemReason));
}
