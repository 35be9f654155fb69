#include "ClassroomSession.h"
#include "RemoteServer.h"
#include "RemoteWindowFixture.h"
#include "StudentSide.h"

#include <QDir>
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace {

QByteArray cp1251(const QString &text)
{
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

private:
    // The teacher's side in a child process, testing with a limit of `minutes`; gives its port.
    quint16 startTeacherSide(QProcess &child, const QString &results, int minutes);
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

quint16 tst_SessionRestart::startTeacherSide(QProcess &child, const QString &results, int minutes)
{
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(OZMEL_TEACHER_SIDE), { results, QString::number(minutes) });
    if (!child.waitForStarted() || !QTest::qWaitFor([&] { return child.canReadLine(); }, 30000))
        return 0;
    const QByteArray line = child.readLine().trimmed();
    return line.startsWith("port ") ? quint16(line.mid(5).toUInt()) : 0;
}

std::unique_ptr<TFRemTesting> tst_SessionRestart::reopen()
{
    TozmTest test;
    fillTest(test);
    return std::make_unique<TFRemTesting>(
        test, nullptr, RemoteTestingSetup { QHostAddress::LocalHost, 0, steadyNow, 0 });
}

void tst_SessionRestart::killedTeacherSideKeepsTheSession()
{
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
    const quint16 port = startTeacherSide(child, results.path(), 10);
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
        first.sendResults(answers, alphaDelivery);
        QVERIFY(first.waitForReply(rmResultsTaken));
        child.kill();
        QVERIFY(child.waitForFinished());
    }
    QCOMPARE(resultFiles(results.path()), QStringList { u"Альфа АА-Тест 12.ozr"_s });

    dialogs.answerMessage([](const Dialogs::Message &box) {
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
    QVERIFY(startTeacherSide(child, results.path(), 5) != 0);
    child.kill();
    QVERIFY(child.waitForFinished());

    dialogs.answerMessage(Dialogs::No);
    std::unique_ptr<TFRemTesting> window = reopen();
    QVERIFY(dialogs.allAnswersUsed());
    QVERIFY(!window->Testing());
    window->done(QDialog::Accepted);
    window.reset();
    // Neither the declined session nor the one closed since is offered.
    window = reopen();
    QVERIFY(!window->Testing());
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

QTEST_MAIN(tst_SessionRestart)
#include "tst_sessionrestart.moc"
