/*
 * Adds printing and PDF saving to the results summary window and can run that window modally. Both
 * buttons share one callback that paints the report from the result when it is needed. The new
 * buttons are placed by searching the window's nested layouts for its existing button, so that
 * button must already be laid out.
 */
#include "SummaryPrintCommands.h"

#include "CommandGuard.h"
#include "Grading.h"
#include "ReportOutput.h"
#include "ResultReport.h"
#include "UGenOzmel.h"
#include "UTestResults.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QPushButton>
#include <QShortcut>

using namespace Qt::StringLiterals;

namespace {

// The box layout, at any depth under `layout`, that holds `widget` directly.
QBoxLayout *boxHolding(QLayout *layout, QWidget *widget)
{
    if (!layout)
        return nullptr;
    auto *box = qobject_cast<QBoxLayout *>(layout);
    if (box && box->indexOf(widget) >= 0)
        return box;
    // Items that hold a widget or a spacer have no layout; the null check at the top ends the
    // recursion for them.
    for (int index = 0; index < layout->count(); ++index) {
        if (QBoxLayout *found = boxHolding(layout->itemAt(index)->layout(), widget))
            return found;
    }
    return nullptr;
}

// The PDF proposed for a result: beside the result's file and named as it is, "<student>-<test>";
// a result not stored yet is named so all the same.
QString proposedPdfPath(const TozmTest &result)
{
    const QString folder = QFileInfo(result.FileName()).path();
    const QString named = result.FileName().isEmpty()
        ? MakeResultFileName(folder, result.StudName(), result.TestName())
        : result.FileName();
    // Only the last extension is replaced: "a.b.ozr" gives "a.b.pdf".
    return folder + u'/' + QFileInfo(named).completeBaseName() + u".pdf"_s;
}

} // namespace

void addResultPrintCommands(TFTestResults &summary, const TozmTest &result)
{
    const auto paint = [&result](QPagedPaintDevice &device) { paintResultReport(device, result); };
    auto *print = new QPushButton(u"&Печать..."_s, &summary);
    print->setObjectName(u"printResult"_s);
    auto *savePdf = new QPushButton(u"&Сохранить в PDF..."_s, &summary);
    savePdf->setObjectName(u"saveResultPdf"_s);
    connectGuarded(
        print, &QPushButton::clicked, &summary, [&summary, paint](bool) { printReport(&summary, paint); });
    connectGuarded(savePdf, &QPushButton::clicked, &summary, [&summary, &result, paint](bool) {
        saveReportAsPdf(&summary,
            { u"Сохранить результат"_s, proposedPdfPath(result), u"Документы PDF (*.pdf)"_s, u"pdf"_s },
            u"Результаты тестирования"_s, paint);
    });
    auto *printKey = new QShortcut(QKeySequence::Print, &summary);
    // Going through click() gives the key the same guarded handler as the button.
    QObject::connect(printKey, &QShortcut::activated, print, &QPushButton::click);

    if (QBoxLayout *row = boxHolding(summary.layout(), summary.BitBtn1)) {
        // Both inserts use the same index, so the later one lands first: print, PDF, then the
        // existing button.
        const int at = row->indexOf(summary.BitBtn1);
        row->insertWidget(at, savePdf, 0, Qt::AlignRight | Qt::AlignBottom);
        row->insertWidget(at, print, 0, Qt::AlignRight | Qt::AlignBottom);
    }
    // Keeps Enter on the existing button rather than on one of the added ones.
    summary.BitBtn1->setDefault(true);
}

void showPrintableTestResults(const TozmTest &result, QWidget *parent)
{
    TFTestResults summary(parent);
    summary.showResult(result);
    // The handlers keep a reference to the result, which holds because exec() returns before this
    // function does.
    addResultPrintCommands(summary, result);
    summary.exec();
}
