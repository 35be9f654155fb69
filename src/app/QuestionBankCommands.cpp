/*
 * Moves questions between the editor's test and bank files. Both commands first have the editor
 * store what is still being typed, then ask for a path, and leave quietly when it is empty. Import
 * shows a preview before it touches the test, so a dialog that is not accepted changes nothing;
 * export writes through a QSaveFile, which replaces the target on commit. Chooser and format are
 * linked by the filter's text: the filters are built from bankFormats(), and the chosen one is
 * matched back against the same strings.
 */
#include "QuestionBankCommands.h"

#include "BankFormat.h"
#include "BankImportPreview.h"
#include "CommandGuard.h"
#include "Cp1251.h"
#include "Dialogs.h"
#include "FileChooser.h"
#include "UFrTestEdit.h"
#include "tezUtils.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

// A title T with the suffixes a and b gives "T (*.a *.b)", the form Qt's file dialogs parse.
// formatOfFilter() compares this exact text, so both sides must go on using this function.
QString filterOf(const BankFormatInfo &info)
{
    QStringList patterns;
    for (const QString &suffix : info.suffixes)
        patterns.append(u"*."_s + suffix);
    return u"%1 (%2)"_s.arg(info.title, patterns.join(u' '));
}

// Stands for no single format, so choosing it leaves the decision to the suffix. Its list is spelt
// out here, apart from bankFormats(), and has to follow a suffix added there.
const QString anyBank = u"Все банки вопросов (*.gift *.aiken *.xml *.csv *.txt *.docx *.odt)"_s;

QString importFilters()
{
    QStringList filters { anyBank };
    for (const BankFormatInfo &info : bankFormats())
        filters.append(filterOf(info));
    return filters.join(u";;"_s);
}

QString exportFilters()
{
    QStringList filters;
    for (const BankFormatInfo &info : bankFormats()) {
        if (info.writable)
            filters.append(filterOf(info));
    }
    return filters.join(u";;"_s);
}

// Gives nothing for anyBank, and nothing for the empty string a filter member holds before the
// first choice.
std::optional<BankFormat> formatOfFilter(const QString &filter)
{
    for (const BankFormatInfo &info : bankFormats()) {
        if (filterOf(info) == filter)
            return info.format;
    }
    return std::nullopt;
}

} // namespace

QuestionBankCommands::QuestionBankCommands(
    TFrTestEdit *editor, QAction *importCommand, QAction *exportCommand, QWidget *window)
    : QObject(window), m_editor(editor), m_window(window)
{
    connectGuarded(importCommand, &QAction::triggered, window, [this](bool) { importQuestions(); });
    connectGuarded(exportCommand, &QAction::triggered, window, [this](bool) { exportTest(); });
}

QString QuestionBankCommands::directory() const
{
    // The folder the editor's open command starts in: the tests directory.
    return m_editor->findChild<FileChooser *>(u"ODialog"_s)->request().directory;
}

void QuestionBankCommands::proposeFileName(const QString &testName) const
{
    // The save chooser starts at a file of the test's name in the tests folder, so the first save
    // of the new test offers that name.
    const QString name = CleanNamePart(testName);
    if (!name.isEmpty())
        m_editor->findChild<FileChooser *>(u"SDialog"_s)
            ->setDirectory(QDir(directory()).filePath(name + u".ozt"_s));
}

void QuestionBankCommands::importQuestions()
{
    m_editor->storeEdits();
    const QString path = Dialogs::provider().openFileName(
        m_window, { u"Импорт вопросов"_s, directory(), importFilters(), {}, &m_importFilter });
    if (path.isEmpty())
        return;
    // The filter goes before the suffix: a .txt file picked under one format's own filter is read
    // as that format. When neither tells, the preview receives no format.
    std::optional<BankFormat> format = formatOfFilter(m_importFilter);
    if (!format)
        format = formatOfSuffix(path);

    BankImportPreview preview(path, format, m_editor->Test().QuestCount() > 0, m_window);
    if (preview.exec() != QDialog::Accepted || !preview.preview())
        return;
    const BankPreview &read = *preview.preview();

    TozmTest &test = m_editor->Test();
    if (preview.target() == BankImportPreview::Target::NewTest) {
        // Asked before ClearEditor(), while the open test is still whole; a refusal here leaves it
        // as it was.
        if (!m_editor->leaveCurrentTest())
            return;
        m_editor->ClearEditor();
        const QString name = importedTestName(read.report, QFileInfo(path).completeBaseName());
        // When toCp1251() gives no value the test's name stays empty, but the file name is still
        // proposed from the full text.
        test.setTestName(toCp1251(name).value_or(QByteArray()));
        proposeFileName(name);
    }
    // Counted after a possible clearing. With 5 questions before and 3 imported, ShowQuest(6)
    // below goes to the first new one; with 0 before there is no jump.
    const int before = test.QuestCount();
    if (const QString refusal = appendQuestions(read.test, test, read.options.maxQuestions);
        !refusal.isEmpty()) {
        Dialogs::error(m_window, u"Импорт невозможен: "_s + refusal);
        return;
    }
    m_editor->refillFromTest();
    m_editor->EnableEditing();
    if (before > 0 && test.QuestCount() > before)
        m_editor->ShowQuest(before + 1);
    m_editor->MarkModified();
    m_editor->UpdateStatus();
    Q_EMIT testChanged();
}

void QuestionBankCommands::exportTest()
{
    m_editor->storeEdits();
    if (m_editor->Test().QuestCount() == 0) {
        Dialogs::warning(m_window, u"В тесте нет ни одного вопроса: экспортировать нечего"_s);
        return;
    }
    QString path = Dialogs::provider().saveFileName(
        m_window, { u"Экспорт теста"_s, directory(), exportFilters(), {}, &m_exportFilter });
    if (path.isEmpty())
        return;
    // The file's own suffix decides when it names a format that can be written; a name without
    // one gets the chosen format's.
    std::optional<BankFormat> format = formatOfSuffix(path);
    if (!format || !formatInfo(*format).writable) {
        // With no filter matched, the bank is written as GIFT.
        format = formatOfFilter(m_exportFilter).value_or(BankFormat::Gift);
        if (QFileInfo(path).suffix().isEmpty())
            path += u'.' + formatInfo(*format).suffixes.constFirst();
    }
    QSaveFile file(path);
    BankReport report;
    // The chain stops at the first failure, and commit() comes last: until it succeeds, a file
    // already at this path keeps its old content.
    const bool written = file.open(QIODevice::WriteOnly)
        && exportBank(*format, m_editor->Test(), file, report) && file.flush() && file.commit();
    if (!written) {
        // Read before cancelWriting(), which puts its own error text in place of the real reason.
        const QString reason = file.errorString();
        file.cancelWriting();
        Dialogs::error(
            m_window, u"Не могу записать файл «%1»: %2"_s.arg(QDir::toNativeSeparators(path), reason));
        return;
    }
    // What the format could not hold is told, so that nothing is lost unnoticed.
    const QStringList lost = report.entryLines();
    if (!lost.isEmpty())
        Dialogs::warning(m_window,
            u"Тест записан в «%1», но не целиком:\r%2"_s.arg(
                QDir::toNativeSeparators(path), lost.join(u'\r')));
}
