/*
 * Starts the teacher's side as a child process, kills it at a chosen point and builds a
 * TFRemTesting window in the test's own process, which reads whatever the child had left in the
 * user's data folder. Each case that runs a child goes through the same steps: startTeacherSide,
 * students connecting to the ports it printed, a kill, then reopen with the dialog answer queued
 * beforehand. The child and the window share the temporary user folders, the program name set in
 * initTestCase and the test built by fillTest. One case starts no child and instead blocks the
 * data folder, to see that testing still works without it.
 */
#include "ClassroomSession.h"
#include "RemoteServer.h"
#include "RemoteWindowFixture.h"
#include "StudentSide.h"
#include "WebStudent.h"
#include "WebTestServer.h"

#include <QDir>
#include <QJsonArray>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace {

QByteArray cp1251(const QString &text)
{
    // The result is dereferenced without a check, so the literals passed in must be ones that code
    // page 1251 can represent.
    return *toCp1251(text);
}

} // namespace

// The teacher's program killed in the middle of a session: the window opened again on the same test
// takes the session up with its deadlines and stores every delivery once.
class tst_SessionRestart : public QObject, protected RemoteWindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void killedTeacherSideKeepsTheSession();
    void declinedSessionIsNotOfferedAgain();
    void storeThatCannotBeOpenedIsReported();
    void browserSessionSurvivesAKill();

private:
    struct TeacherSide
    {
        quint16 port = 0;
        quint16 webPort = 0;
        QString joinCode;
    };
    // The teacher's side in a child process, testing with a limit of `minutes`; a port of 0 when it
    // did not start.
    TeacherSide startTeacherSide(QProcess &child, const QString &results, int minutes);
    std::unique_ptr<TFRemTesting> reopen();
    QStringList resultFiles(const QString &folder) const
    {
        return QDir(folder).entryList({ u"*.ozr"_s }, QDir::Files, QDir::Name);
    }
};

void tst_SessionRestart::initTestCase()
{
    // The data folder follows the program's name, as in the child.
    QCoreApplication::setApplicationName(u"Ozmel"_s);
}

tst_SessionRestart::TeacherSide tst_SessionRestart::startTeacherSide(
    QProcess &child, const QString &results, int minutes)
{
    // Only standard output is captured, because its first line is parsed below; the child's error
    // messages go straight to the test's own output.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(OZMEL_TEACHER_SIDE), { results, QString::number(minutes) });
    // A child that starts but prints no full line within 30 seconds counts as not started.
    // qWaitFor keeps the event loop running while it waits.
    if (!child.waitForStarted() || !QTest::qWaitFor([&] { return child.canReadLine(); }, 30000))
        return {};
    // "port N web M code C"
    const QList<QByteArray> words = child.readLine().trimmed().split(' ');
    // The line splits into six words, with the values at indexes 1, 3 and 5. "port 4000 web 4001
    // code X" gives 4000, 4001 and X. A port that is not a number becomes 0, which callers take as
    // a failed start.
    if (words.size() != 6 || words.at(0) != "port")
        return {};
    return { quint16(words.at(1).toUInt()), quint16(words.at(3).toUInt()), QString::fromLatin1(words.at(5)) };
}

std::unique_ptr<TFRemTesting> tst_SessionRestart::reopen()
{
    TozmTest test;
    fillTest(test);
    // The constructor may ask about an interrupted session, so the answer must be queued before
    // this call. Port 0 lets the system pick free ports, which callers read back from the window.
    return std::make_unique<TFRemTesting>(
        test, nullptr, RemoteTestingSetup { QHostAddress::LocalHost, 0, steadyNow, 0 });
}

void tst_SessionRestart::killedTeacherSideKeepsTheSession()
{
    // Declared first and so destroyed last, after the process and the window that use these
    // folders.
    const TemporaryUserFolders folders;
    ScriptedDialogs dialogs;
    QTemporaryDir results;
    TozmTest answers;
    fillTest(answers);
    answers.GetQuest(0).SetChosen(1);
    const QByteArray alphaDelivery(DeliveryIdSize, 'a');
    const QByteArray alpha = cp1251(u"Альфа А.А."_s);
    const QByteArray beta = cp1251(u"Бета Б.Б."_s);

    QProcess child;
    const quint16 port = startTeacherSide(child, results.path(), 10).port;
    QVERIFY(port != 0);
    {
        StudentSide first(port);
        StudentSide second(port);
        for (auto [student, name] : { std::pair { &first, alpha }, std::pair { &second, beta } }) {
            student->sendName(name);
            QVERIFY(student->waitForReply(rmTest));
            student->sendCode(rmReady);
            QVERIFY(student->waitForReply(rmStart));
        }
        // The two students are killed in different states: the first has its results taken, the
        // second is started and still owes them. Both paths are followed after the reopening.
        first.sendResults(answers, alphaDelivery);
        QVERIFY(first.waitForReply(rmResultsTaken));
        // kill gives the child no chance to save anything on its way out, so the window can find
        // only what was stored while the testing ran.
        child.kill();
        QVERIFY(child.waitForFinished());
    }
    QCOMPARE(resultFiles(results.path()), QStringList { u"Альфа АА-Тест 12.ozr"_s });

    dialogs.answerMessage([](const Dialogs::Message &box) {
        // QCOMPARE and QVERIFY2 return without a value when they fail, which a lambda returning a
        // button cannot do. The inner lambda takes that return, and the button is still given.
        [&] {
            QCOMPARE(box.caption, u"Подтверждение"_s);
            QVERIFY2(box.text.startsWith(u"Продолжить прерванное тестирование «Тест 1.2», начатое "_s),
                qPrintable(box.text));
        }();
        return Dialogs::Yes;
    });
    const std::unique_ptr<TFRemTesting> window = reopen();
    QVERIFY(dialogs.allAnswersUsed());
    QVERIFY(window->Testing());
    // Nothing in this process set the results folder, so the field can hold this path only if it
    // came back with the session.
    QCOMPARE(window->findChild<DirectoryEdit *>(u"DE"_s)->text(), results.path());
    const ClassroomSession &session = window->session();
    const std::optional<int> betaId = session.findProgramStudent(beta);
    QVERIFY(betaId);
    const std::optional<milliseconds> betaLeft = session.timeLeft(*betaId);
    QVERIFY(betaLeft && *betaLeft > 0ms && *betaLeft <= 10min);

    // The first student's taking was lost with the teacher's side: the same delivery comes again.
    StudentSide first(window->server().serverPort());
    first.sendName(alpha);
    QVERIFY(first.waitForReply(rmTest));
    first.sendResults(answers, alphaDelivery);
    QVERIFY(first.waitForReply(rmResultsTaken));
    // The second one resumes with a claim of eighteen hours, which the record does not allow.
    StudentSide second(window->server().serverPort());
    second.sendName(beta);
    QVERIFY(second.waitForReply(rmTest));
    second.send(makeReadyFrame(18 * 3600));
    // The round trip comes before the negative check, which would otherwise pass merely because no
    // answer had arrived yet.
    QVERIFY(second.roundTrip());
    QVERIFY(!second.replies().contains(rmStart));
    QVERIFY(session.timeLeft(*betaId) <= betaLeft);
    second.sendResults(answers, QByteArray(DeliveryIdSize, 'b'));
    QVERIFY(second.waitForReply(rmResultsTaken));
    QCOMPARE(
        resultFiles(results.path()), (QStringList { u"Альфа АА-Тест 12.ozr"_s, u"Бета ББ-Тест 12.ozr"_s }));
}

void tst_SessionRestart::declinedSessionIsNotOfferedAgain()
{
    const TemporaryUserFolders folders;
    ScriptedDialogs dialogs;
    QTemporaryDir results;
    QProcess child;
    QVERIFY(startTeacherSide(child, results.path(), 5).port != 0);
    child.kill();
    QVERIFY(child.waitForFinished());

    dialogs.answerMessage(Dialogs::No);
    std::unique_ptr<TFRemTesting> window = reopen();
    QVERIFY(dialogs.allAnswersUsed());
    QVERIFY(!window->Testing());
    // The declined window is closed and destroyed before the next one is built, so the third
    // opening starts from what a normal closing leaves behind.
    window->done(QDialog::Accepted);
    window.reset();
    // Neither the declined session nor the one closed since is offered.
    window = reopen();
    QVERIFY(!window->Testing());
    // The single message is the question answered with No; the last opening added none.
    QCOMPARE(dialogs.messages().size(), 1);
}

void tst_SessionRestart::storeThatCannotBeOpenedIsReported()
{
    const TemporaryUserFolders folders;
    ScriptedDialogs dialogs;
    // A file where the data folder belongs.
    QVERIFY(QDir().mkpath(folders.home() + u"/.local/share"_s));
    QFile blocker(folders.home() + u"/.local/share/Ozmel"_s);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    dialogs.answerMessage(Dialogs::Ok);
    const std::unique_ptr<TFRemTesting> window = reopen();
    QCOMPARE(dialogs.messages().size(), 1);
    QCOMPARE(dialogs.messages().constFirst().caption, u"Предупреждение"_s);
    QVERIFY2(dialogs.messages().constFirst().text.startsWith(
                 u"Ход тестирования не будет сохранён на случай сбоя программы:\r"_s),
        qPrintable(dialogs.messages().constFirst().text));
    // The testing goes on without its store.
    QTemporaryDir results;
    window->findChild<DirectoryEdit *>(u"DE"_s)->setText(results.path());
    StudentSide student(window->server().serverPort());
    student.sendName("Student");
    QVERIFY(student.waitForReply(rmTest));
    TozmTest answers;
    fillTest(answers);
    student.sendResults(answers);
    QVERIFY(student.waitForReply(rmResultsTaken));
    QCOMPARE(resultFiles(results.path()).size(), 1);
}

void tst_SessionRestart::browserSessionSurvivesAKill()
{
    const TemporaryUserFolders folders;
    ScriptedDialogs dialogs;
    QTemporaryDir results;
    QProcess child;
    const TeacherSide teacher = startTeacherSide(child, results.path(), 10);
    QVERIFY(teacher.port != 0);
    QString token;
    {
        WebStudent student(teacher.webPort);
        student.join(u"Иванов И.И."_s, teacher.joinCode);
        QTRY_COMPARE(student.lastPhase(), u"testing"_s);
        // The right variant of every question, as this student sees them.
        const QJsonArray questions = student.last(u"test"_s).value(u"questions"_s).toArray();
        for (int position = 0; position < questions.size(); ++position) {
            const QJsonArray answers = questions.at(position).toObject().value(u"answers"_s).toArray();
            // The position counts in this student's own order, and the right variant is found by
            // its text, so the test does not depend on how questions or variants are arranged.
            student.answer(position, int(answers.toVariantList().indexOf(u"Right"_s)), position + 1);
        }
        // The kill waits until as many acknowledgements have come as there are questions, since
        // only acknowledged answers are expected to survive.
        QVERIFY(student.waitFor(u"ack"_s, int(questions.size())));
        // The token is all the new browser connection presents to be recognised; it gives neither
        // the name nor the join code again.
        token = student.last(u"session"_s).value(u"token"_s).toString();
        child.kill();
        QVERIFY(child.waitForFinished());
    }

    dialogs.answerMessage(Dialogs::Yes);
    const std::unique_ptr<TFRemTesting> window = reopen();
    QVERIFY(window->Testing());
    WebStudent back(window->webServer().port());
    back.resume(token);
    QTRY_COMPARE(back.lastPhase(), u"testing"_s);
    // Every acknowledged answer and the deadline were kept.
    const QJsonObject state = back.last(u"state"_s);
    // -1 stands for a question without an answer, so none may be left. The time left is in
    // milliseconds: the limit of 10 minutes is 600000.
    QVERIFY(!state.value(u"answers"_s).toArray().contains(QJsonValue(-1)));
    QVERIFY(state.value(u"left"_s).isDouble());
    QVERIFY(state.value(u"left"_s).toInteger() <= 600000);
    back.finish();
    QTRY_COMPARE(back.last(u"state"_s).value(u"result"_s).toString(), u"stored"_s);
    TozmTest stored;
    QCOMPARE(stored.LoadFromFile(results.filePath(u"Иванов ИИ-Тест 12.ozr"_s)), rcOk);
    // Both questions were answered right before the kill and nothing was answered after it, so a
    // score of 2 shows that the stored file was built from the recovered answers.
    QCOMPARE(stored.Score(), 2);
}

QTEST_MAIN(tst_SessionRestart)
#include "tst_sessionrestart.moc"
