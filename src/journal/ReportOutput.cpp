#include "ReportOutput.h"

#include "WholeFileCommit.h"

#include <QDir>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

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
    QSaveFile file(path);
    const bool opened = file.open(QIODevice::WriteOnly);
    if (opened) {
        QPdfWriter writer(&file);
        writer.setTitle(title);
        writer.setPageLayout(reportPageLayout());
        paint(writer);
    }
    if (!opened || !commitWholeFile(file))
        showWriteFailure(parent, path);
}

void printReport(QWidget *parent, const PagePainter &paint)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(reportPageLayout());
    if (Dialogs::provider().print(parent, printer))
        paint(printer);
}

void showWriteFailure(QWidget *parent, const QString &path)
{
    Dialogs::error(parent, u"Не удалось записать файл\r\"%1\"."_s.arg(QDir::toNativeSeparators(path)));
}
