/*
 * Turns the state of a StudentSession into the sentences shown to the student. The functions only
 * read the session and keep nothing, so a caller has to ask again when the state has moved on.
 * From connectionNote() and returnReason() an empty string means there is nothing to tell.
 */
#include "SessionTexts.h"

#include "StudentSession.h"

using namespace Qt::StringLiterals;

QString connectionNote(const StudentSession &session)
{
    QStringList lines;
    if (session.testChanged()) {
        // Only Delivering means the old answers are still on their way; in any other stage they
        // are reported as received.
        lines.append(session.stage() == StudentSession::Stage::Delivering
                ? u"Преподаватель сменил тест. Ответы на этот тест отправляются на его компьютер; затем "
                  u"можно "
                  u"будет пройти новый тест."_s
                : u"Преподаватель сменил тест. Ответы на прежний тест получены его компьютером."_s);
    }
    if (!session.journalWritten())
        lines.append(u"Ответы не удаётся сохранить на диске этого компьютера."_s);
    switch (session.link()) {
    case StudentSession::Link::Offline:
        // At zero seconds the line is left out, so the student never reads of an attempt in 0
        // seconds.
        if (session.secondsToRetry() > 0) {
            lines.append(u"Нет связи с компьютером преподавателя (%1). Новая попытка через %2 с."_s
                             .arg(session.failure())
                             .arg(session.secondsToRetry()));
        }
        break;
    case StudentSession::Link::Connecting:
        lines.append(u"Подключение к компьютеру преподавателя %1…"_s.arg(session.server()));
        break;
    case StudentSession::Link::Online:
        break;
    }
    // The notes are independent and can appear together, one per line. An empty list joins to an
    // empty string.
    return lines.join(u'\n');
}

QString waitingText(const StudentSession &session)
{
    return session.stage() == StudentSession::Stage::Ready ? u"Ожидание начала тестирования"_s
                                                           : u"Ожидание теста"_s;
}

QString returnReason(const StudentSession &session)
{
    switch (session.stage()) {
    case StudentSession::Stage::Refused:
        return u"Компьютер преподавателя не принял подключение: он уже не принимает учащихся или не принял "
               u"это имя. Проверьте имя и попробуйте ещё раз или обратитесь к преподавателю."_s;
    case StudentSession::Stage::Failed:
        return session.failure() + u". Попробуйте подключиться ещё раз или обратитесь к преподавателю."_s;
    // The other stages give no reason, and JoinPage::setMessage() hides its label for an empty
    // text.
    default:
        return {};
    }
}
