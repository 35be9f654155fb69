/*
 * Answers dialogs from a queue that the test fills beforehand. The code under test calls the
 * provider methods, and each hands a record of its request to take(), which adds it to m_shown and
 * removes the front answer if it has the type that this dialog needs. Answers are therefore used
 * strictly in the order they were queued. The constructor installs the object as the provider; the
 * destructor uninstalls it, then reports unused answers and windows still waited for.
 */
#include "ScriptedDialogs.h"

#include <QPrinter>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// There is one slot: a second provider alive at the same time would take it over, and empty it
// when it goes.
ScriptedDialogs *currentProvider = nullptr;

// Reports one failure per test: a later one is usually a consequence of the first.
void failOnce(const QByteArray &message, const char *file, int line)
{
    if (QTest::currentTestFunction() && !QTest::currentTestFailed())
        QTest::qFail(message.constData(), file, line);
}

QString describe(const ScriptedDialogs::Shown &shown)
{
    switch (shown.kind) {
    case ScriptedDialogs::Kind::Message:
        return u"message box \"%1\": %2"_s.arg(shown.message.caption, shown.message.text);
    case ScriptedDialogs::Kind::OpenFile:
        return u"open-file chooser \"%1\""_s.arg(shown.request.caption);
    case ScriptedDialogs::Kind::SaveFile:
        return u"save-file chooser \"%1\""_s.arg(shown.request.caption);
    case ScriptedDialogs::Kind::OpenPicture:
        return u"picture chooser \"%1\""_s.arg(shown.request.caption);
    case ScriptedDialogs::Kind::Directory:
        return u"folder chooser \"%1\""_s.arg(shown.request.caption);
    case ScriptedDialogs::Kind::Font:
        return u"font chooser"_s;
    case ScriptedDialogs::Kind::Print:
        return u"print chooser"_s;
    }
    return {};
}

} // namespace

ScriptedDialogs::ScriptedDialogs()
{
    Dialogs::install(this);
    currentProvider = this;
}

ScriptedDialogs::~ScriptedDialogs()
{
    Dialogs::install(nullptr);
    currentProvider = nullptr;
    checkEverythingUsed();
}

ScriptedDialogs *ScriptedDialogs::current()
{
    return currentProvider;
}

void ScriptedDialogs::addWindowWait(std::unique_ptr<QTimer> wait, const char *window, CallSite where)
{
    m_windowWaits.push_back({ std::move(wait), window, where });
}

void ScriptedDialogs::checkEverythingUsed() const
{
    // Waits are checked before answers: a window that never opened may be why answers are left
    // over, and failOnce() lets only the first report through.
    for (const WindowWait &wait : m_windowWaits) {
        if (wait.timer->isActive())
            failOnce("The window " + wait.window + " was waited for but never opened", wait.where.file,
                wait.where.line);
    }
    if (!m_answers.isEmpty())
        failOnce(
            QByteArray::number(m_answers.size()) + " queued dialog answer(s) never used", __FILE__, __LINE__);
}

void ScriptedDialogs::answerMessage(Dialogs::Button button)
{
    m_answers.enqueue(MessageAnswer([button](const Dialogs::Message &) { return button; }));
}

void ScriptedDialogs::answerMessage(MessageAnswer answer)
{
    m_answers.enqueue(std::move(answer));
}

void ScriptedDialogs::answerFile(const QString &path)
{
    // The queue does not tell open, save and picture choosers apart; a test that cares looks at
    // the kind in shown().
    m_answers.enqueue(PathAnswer { path, {} });
}

void ScriptedDialogs::answerFile(const QString &path, const QString &chosenFilter)
{
    m_answers.enqueue(PathAnswer { path, chosenFilter });
}

void ScriptedDialogs::answerDirectory(const QString &path)
{
    m_answers.enqueue(DirectoryAnswer { path });
}

void ScriptedDialogs::answerFont(const std::optional<QFont> &font)
{
    m_answers.enqueue(font);
}

void ScriptedDialogs::answerPrint(const QString &pdfPath)
{
    m_answers.enqueue(PrintAnswer { pdfPath });
}

QList<Dialogs::Message> ScriptedDialogs::messages() const
{
    QList<Dialogs::Message> result;
    for (const Shown &shown : m_shown) {
        if (shown.kind == Kind::Message)
            result << shown.message;
    }
    return result;
}

void ScriptedDialogs::clear()
{
    // m_windowWaits is left alone, so windows are still checked at the end, while answers dropped
    // here go unreported.
    m_shown.clear();
    m_answers.clear();
}

template<typename T> std::optional<T> ScriptedDialogs::take(const Shown &shown)
{
    // Recorded before the match, so shown() lists unexpected dialogs too.
    m_shown << shown;
    // The type must fit as well as the order. With a PathAnswer in front, a message box fails the
    // test and the PathAnswer stays queued for the next file chooser.
    if (m_answers.isEmpty() || !std::holds_alternative<T>(m_answers.head())) {
        const QByteArray text = (u"Unexpected "_s + describe(shown)).toUtf8();
        QTest::qFail(text.constData(), __FILE__, __LINE__);
        return std::nullopt;
    }
    return std::get<T>(m_answers.dequeue());
}

Dialogs::Button ScriptedDialogs::message(QWidget *parent, const Dialogs::Message &message)
{
    const auto answer = take<MessageAnswer>({ Kind::Message, message, {}, parent });
    if (!answer)
        return message.buttons.testFlag(Dialogs::Cancel) ? Dialogs::Cancel : Dialogs::No;
    // take() has already removed this answer, so a box opened from inside the callback gets the
    // next one.
    return (*answer)(message);
}

QString ScriptedDialogs::file(Kind kind, QWidget *parent, const Dialogs::FileRequest &request)
{
    const auto answer = take<PathAnswer>({ kind, {}, request, parent });
    // The filter is written back only when the chooser is accepted, the caller passed a place for
    // it and the answer names one.
    if (answer && !answer->path.isEmpty() && request.selectedFilter && !answer->chosenFilter.isEmpty())
        *request.selectedFilter = answer->chosenFilter;
    return answer ? answer->path : QString();
}

QString ScriptedDialogs::openFileName(QWidget *parent, const Dialogs::FileRequest &request)
{
    return file(Kind::OpenFile, parent, request);
}

QString ScriptedDialogs::saveFileName(QWidget *parent, const Dialogs::FileRequest &request)
{
    return file(Kind::SaveFile, parent, request);
}

QString ScriptedDialogs::openPictureName(QWidget *parent, const Dialogs::FileRequest &request)
{
    return file(Kind::OpenPicture, parent, request);
}

QString ScriptedDialogs::existingDirectory(QWidget *parent, const QString &caption, const QString &start)
{
    const auto answer = take<DirectoryAnswer>({ Kind::Directory, {}, { caption, start, {}, {} }, parent });
    return answer ? answer->path : QString();
}

std::optional<QFont> ScriptedDialogs::font(QWidget *parent, const QFont &)
{
    // Two layers of optional: the outer is empty when no answer fitted, the inner when the test
    // queued a cancel. value_or() turns both into an empty font.
    return take<std::optional<QFont>>({ Kind::Font, {}, {}, parent }).value_or(std::nullopt);
}

bool ScriptedDialogs::print(QWidget *parent, QPrinter &printer)
{
    const auto answer = take<PrintAnswer>({ Kind::Print, {}, {}, parent });
    if (!answer || answer->pdfPath.isEmpty())
        return false;
    // Set on the caller's own printer, so what it prints after true goes into the PDF file.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(answer->pdfPath);
    return true;
}
