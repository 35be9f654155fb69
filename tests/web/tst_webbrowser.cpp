/*
 * Drives the web page in headless Chromium against a server running in the same process, and
 * checks both ends: what the page shows and what the server has recorded. Before each test a fresh
 * session and server are built around the shared m_test, and each test then opens the page, joins
 * and usually starts the test. Clicks are sent as script and reach the server later over the
 * page's socket, so server state is read with QTRY macros and page state with waitUntil(). These
 * waits also run the event loop that the server needs to answer.
 */
#include "ClassroomSession.h"
#include "ConnectionGate.h"
#include "Cp1251.h"
#include "HeadlessBrowser.h"
#include "TricklingClients.h"
#include "UGenOzmel.h"
#include "WebTestServer.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Four questions of three variants, each with a picture; the right variant is worth one point.
void fillTest(TozmTest &test)
{
    // The width of 40 is what wholeTestWithDropAndReload() looks for in the page as naturalWidth.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // The test keeps its texts in code page 1251. The result is dereferenced unchecked, so use
    // only characters which that code page has.
    test.setTestName(*toCp1251(u"Природа"_s));
    for (int question = 0; question < 4; ++question) {
        TQuest &quest = test.GetQuest(test.AddQuest());
        // The <b> is deliberate: it lets a test tell text shown literally from text taken as
        // markup.
        quest.SetText(*toCp1251(u"Вопрос <b>%1</b>"_s.arg(question)));
        // Only the last variant earns a point, so the four questions give a top score of 4.
        // chooseRightVariant() relies on every question having such a variant.
        for (int variant = 0; variant < 3; ++variant)
            quest.AddAnswer(*toCp1251(u"Вариант %1.%2"_s.arg(question).arg(variant)), variant == 2 ? 1 : 0);
        quest.Picture().setImage(picture);
    }
}

// Gives the text as a script literal with its quotes, because typeAndJoin() puts it into the
// script without adding any. An empty result becomes '', as a bare gap after the equals sign would
// be a syntax error.
QString js(const QString &text)
{
    return jsonString(text).isEmpty() ? u"''"_s : QString::fromUtf8(jsonString(text));
}

} // namespace

// The page in a real browser: joining, answering, a dropped connection, a reload, the end.
class tst_WebBrowser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void wholeTestWithDropAndReload();
    void timeRunsOutOnThePage();
    void storageThatLostItsLastWritesGoesOnAboveTheRecord();
    void joinAgainUnderTheNameContinuesTheTest();
    void phoneGoesToTheTopOfTheNextQuestion();
    void pageLoadsAmongTricklingConnections();

private:
    bool openPage(QSize window = { 1024, 768 });
    void typeAndJoin(const QString &name, const QString &code);
    // Clicks the variant of the question on show that is worth its points.
    void chooseRightVariant(int position);
    void keepScreenshot(const QString &name);

    // The server is built on m_test and *m_session, so both are declared ahead of it: members are
    // destroyed in reverse order, the browser first.
    TozmTest m_test;
    std::unique_ptr<ClassroomSession> m_session;
    std::unique_ptr<WebTestServer> m_server;
    std::unique_ptr<HeadlessBrowser> m_browser;
};

void tst_WebBrowser::initTestCase()
{
    // A skip in initTestCase() skips every test of the class, so a computer without the browser
    // reports a skip and not failures.
    if (HeadlessBrowser::executable().isEmpty())
        QSKIP("chromium is not on PATH: the page is not tried in a real browser");
}

// Runs before each test. Clearing m_test first matters because a test may have changed its texts,
// and fillTest() adds questions to what is there. Port 0 takes a free port, which openPage() asks
// the server for.
void tst_WebBrowser::init()
{
    m_test.Clear();
    fillTest(m_test);
    m_session = std::make_unique<ClassroomSession>(m_test);
    m_server = std::make_unique<WebTestServer>(m_test, *m_session);
    QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
}

void tst_WebBrowser::cleanup()
{
    // The browser goes first, so that no page is left trying to reconnect while the server is
    // taken down. The session stays until the next init() replaces it, by which time no server
    // refers to it.
    m_browser.reset();
    m_server.reset();
}

// True once the page's script has brought up the join form; before that typeAndJoin() would have
// nothing to work with.
bool tst_WebBrowser::openPage(QSize window)
{
    m_browser
        = std::make_unique<HeadlessBrowser>(QUrl(u"http://127.0.0.1:%1/"_s.arg(m_server->port())), window);
    return m_browser->open() && m_browser->waitUntil(u"!document.getElementById('join').hidden"_s);
}

// Fills in and submits the form as a student would. The old message is cleared first, or a wait
// for a refusal could be met by the text of the one before. requestSubmit() is used because,
// unlike submit(), it raises the submit event that page scripts listen to. Whether the join
// succeeded is for the caller to wait for.
void tst_WebBrowser::typeAndJoin(const QString &name, const QString &code)
{
    m_browser->evaluate(
        u"document.getElementById('name').value = %1; document.getElementById('code').value = %2; "
        "document.getElementById('joinMessage').textContent = '';"
        "document.getElementById('joinForm').requestSubmit(); true"_s.arg(js(name), js(code)));
}

void tst_WebBrowser::chooseRightVariant(int position)
{
    // The order of questions and variants belongs to the session, so the place to click is looked
    // up there. With an order of 1, 2, 0 and the point on variant 2, the loop stops at 1 and the
    // second input is clicked. The position must be the question now on show, since the click goes
    // to whatever inputs the page has, and session 0 is the first student to join.
    const WebSession *session = m_server->session(0);
    const int question = session->questionAt(position);
    const QList<int> &order = session->variantOrder(position);
    int right = 0;
    while (m_test.GetQuest(question).GetPoints(order.at(right)) == 0)
        ++right;
    m_browser->evaluate(u"document.querySelectorAll('#answers input')[%1].click(); true"_s.arg(right));
}

void tst_WebBrowser::keepScreenshot(const QString &name)
{
    // Set OZMEL_SCREENSHOTS to a folder to look at the page as the students see it.
    const QString folder = qEnvironmentVariable("OZMEL_SCREENSHOTS");
    // Without the variable no screenshot is requested from the browser at all.
    if (folder.isEmpty())
        return;
    QFile file(folder + u'/' + name + u".png"_s);
    if (file.open(QIODevice::WriteOnly))
        file.write(m_browser->screenshot());
}

// Follows one student from two refused joins to the stored result. The steps build on each other:
// each right answer adds one to the server's count, and the final score depends on all three
// having arrived.
void tst_WebBrowser::wholeTestWithDropAndReload()
{
    QVERIFY(openPage());
    keepScreenshot(u"join"_s);
    // The join code is not known beforehand, so the wrong one is picked to differ from it even
    // when it happens to be 0000.
    const QString wrong = m_server->joinCode() == u"0000"_s ? u"0001"_s : u"0000"_s;
    typeAndJoin(u"Иванов Иван"_s, wrong);
    QVERIFY(m_browser->waitUntil(
        u"document.getElementById('joinMessage').textContent.includes('Неверный код')"_s));
    // Code page 1251 has no ☺, so the right code does not help this name. The count of 0 below
    // shows that neither refusal left a session behind.
    typeAndJoin(u"Иванов ☺"_s, m_server->joinCode());
    QVERIFY(
        m_browser->waitUntil(u"document.getElementById('joinMessage').textContent.includes('недопустим')"_s));
    keepScreenshot(u"refused"_s);
    QCOMPARE(m_server->sessionCount(), 0);

    typeAndJoin(u"Иванов Иван"_s, m_server->joinCode());
    QVERIFY(m_browser->waitUntil(u"!document.getElementById('wait').hidden"_s));
    QCOMPARE(m_server->sessionCount(), 1);
    QCOMPARE(m_browser->text(u"waitName"_s), u"Здравствуйте, Иванов Иван!"_s);

    m_server->start(0);
    QVERIFY(m_browser->waitUntil(u"!document.getElementById('test').hidden"_s));
    // Texts are shown as they are, never as markup.
    QCOMPARE(m_browser->text(u"question"_s),
        fromCp1251(m_test.GetQuest(m_server->session(0)->questionAt(0)).Text()));
    // fillTest() put <b> into the question; were it taken as markup, an element would be found
    // here.
    QCOMPARE(m_browser->evaluate(u"document.querySelectorAll('#question b').length"_s).toInt(), 0);
    // The picture comes inside the test, which the page's security policy allows.
    QVERIFY(m_browser->waitUntil(u"document.getElementById('picture').naturalWidth === 40"_s));
    chooseRightVariant(0);
    QTRY_COMPARE(m_server->session(0)->answeredCount(), 1);
    QVERIFY(m_browser->waitUntil(
        u"document.getElementById('delivery').textContent.includes('Все ответы получены')"_s));
    keepScreenshot(u"question"_s);

    // The teacher's side drops the connection; what the student answers meanwhile arrives later.
    for (QWebSocket *socket : m_server->findChildren<QWebSocket *>())
        socket->abort();
    // The click on the next question and the answer to it are made just after the sockets were
    // aborted, so the answer has to survive until the page has connected again.
    m_browser->evaluate(u"document.getElementById('next').click(); true"_s);
    chooseRightVariant(1);
    // The wait is longer than the macro's usual five seconds to leave the page time to reconnect.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->session(0)->answeredCount(), 2, 15000);
    QVERIFY(m_server->online(0));

    // A reload goes on where the student was, with the answers given.
    m_browser->reload();
    QVERIFY(m_browser->waitUntil(u"!document.getElementById('test').hidden"_s));
    QCOMPARE(
        m_browser->evaluate(u"document.querySelectorAll('#numbers button.answered').length"_s).toInt(), 2);
    // Index 2 is the third question; it must be on show before chooseRightVariant(2) clicks.
    m_browser->evaluate(u"document.querySelectorAll('#numbers button')[2].click(); true"_s);
    chooseRightVariant(2);
    QTRY_COMPARE(m_server->session(0)->answeredCount(), 3);

    // The spy has to exist before the click, as it records only signals sent after it was made.
    QSignalSpy finished(m_server.get(), &WebTestServer::finished);
    m_browser->evaluate(
        u"document.getElementById('finish').click(); document.getElementById('confirmFinish').click(); true"_s);
    QTRY_COMPARE(finished.size(), 1);
    // The result goes through a file and back, so the checks cover what is really stored: three of
    // four questions answered, each rightly, make 3 points of 4.
    TozmTest result;
    m_server->fillResult(0, result);
    const QTemporaryDir folder;
    const QString path = folder.filePath(u"result.ozr"_s);
    QCOMPARE(result.SaveToFile(path), rcOk);
    TozmTest stored;
    QCOMPARE(stored.LoadFromFile(path), rcOk);
    QCOMPARE(fromCp1251(stored.StudName()), u"Иванов Иван"_s);
    QCOMPARE(stored.AnsweredCount(), 3);
    QCOMPARE(stored.Score(), 3);
    QCOMPARE(stored.MaxScore(), 4);

    // The test stands in for the code that stores results: the page's message that they were
    // received is expected only after this call.
    m_server->resultStored(0);
    QVERIFY(m_browser->waitUntil(
        u"document.getElementById('resultState').textContent.includes('Результаты получены')"_s));
    keepScreenshot(u"ended"_s);
}

// Checks that a new answer still counts when the page's stored counter has fallen behind the
// server's record.
void tst_WebBrowser::storageThatLostItsLastWritesGoesOnAboveTheRecord()
{
    QVERIFY(openPage());
    typeAndJoin(u"Петров Пётр"_s, m_server->joinCode());
    QVERIFY(m_browser->waitUntil(u"!document.getElementById('wait').hidden"_s));
    m_server->start(0);
    QVERIFY(m_browser->waitUntil(u"!document.getElementById('test').hidden"_s));
    for (int variant = 0; variant < 3; ++variant)
        m_browser->evaluate(u"document.querySelectorAll('#answers input')[%1].click(); true"_s.arg(variant));
    // Three clicks in a row leave the last one standing. The value is the index of the clicked
    // input, compared without going through variantOrder().
    QTRY_COMPARE(m_server->session(0)->chosen().at(0), 2);
    // Waiting for the delivery keeps a late confirmation from changing the stored state while it
    // is being edited below.
    QVERIFY(m_browser->waitUntil(
        u"document.getElementById('delivery').textContent.includes('Все ответы получены')"_s));

    // The browser was killed before its storage had written the last answers: the token is there,
    // the count of answers is not.
    m_browser->evaluate(u"const kept = JSON.parse(localStorage.getItem('ozmel.session'));"
                        "kept.sequence = 0; kept.pending = {};"
                        "localStorage.setItem('ozmel.session', JSON.stringify(kept)); true"_s);
    m_browser->reload();
    QVERIFY(m_browser->waitUntil(u"!document.getElementById('test').hidden"_s));
    m_browser->evaluate(u"document.querySelectorAll('#answers input')[0].click(); true"_s);
    // The stored counter says 0 although three answers have been sent. The choice can go from 2 to
    // 0 only if the server does not take the new answer for an older one.
    QTRY_COMPARE(m_server->session(0)->chosen().at(0), 0);
    QVERIFY(m_browser->waitUntil(
        u"document.getElementById('delivery').textContent.includes('Все ответы получены')"_s));
}

// A student whose browser has lost the token gets back into the same session by entering the same
// name and code twice.
void tst_WebBrowser::joinAgainUnderTheNameContinuesTheTest()
{
    QVERIFY(openPage());
    typeAndJoin(u"Сидоров Сидор"_s, m_server->joinCode());
    QVERIFY(m_browser->waitUntil(u"!document.getElementById('wait').hidden"_s));
    m_server->start(0);
    QVERIFY(m_browser->waitUntil(u"!document.getElementById('test').hidden"_s));
    m_browser->evaluate(u"document.querySelectorAll('#answers input')[1].click(); true"_s);
    QTRY_COMPARE(m_server->session(0)->answeredCount(), 1);

    // The browser lost everything it kept, the token too: from now on this page keeps nothing, or its
    // reconnecting would write the token back before the reload.
    m_browser->evaluate(u"Storage.prototype.setItem = function () {}; localStorage.clear(); true"_s);
    for (QWebSocket *socket : m_server->findChildren<QWebSocket *>())
        socket->abort();
    // The student must be seen as gone before joining again under the same name.
    QTRY_VERIFY(!m_server->online(0));
    m_browser->reload();
    QVERIFY(m_browser->waitUntil(u"!document.getElementById('join').hidden"_s));
    typeAndJoin(u"Сидоров Сидор"_s, m_server->joinCode());
    // The first attempt only brings the notice that the test has already begun; repeating it below
    // continues the test.
    QVERIFY(
        m_browser->waitUntil(u"document.getElementById('joinMessage').textContent.includes('уже начат')"_s));
    keepScreenshot(u"continue"_s);
    typeAndJoin(u"Сидоров Сидор"_s, m_server->joinCode());
    QVERIFY(m_browser->waitUntil(u"!document.getElementById('test').hidden"_s));
    QCOMPARE(m_server->sessionCount(), 1);
    // The browser's storage was emptied, so the one answered mark must come from the server's
    // record.
    QCOMPARE(
        m_browser->evaluate(u"document.querySelectorAll('#numbers button.answered').length"_s).toInt(), 1);
}

void tst_WebBrowser::timeRunsOutOnThePage()
{
    QVERIFY(openPage({ 390, 844 }));
    typeAndJoin(u"Петров Пётр"_s, m_server->joinCode());
    QVERIFY(m_browser->waitUntil(u"!document.getElementById('wait').hidden"_s));
    // Created ahead of start(), so that the end of the time cannot slip past it.
    QSignalSpy finished(m_server.get(), &WebTestServer::finished);
    m_server->start(3);
    // The prefix matches 00:03 as well as 00:01, so it does not matter which moment the check
    // catches.
    QVERIFY(
        m_browser->waitUntil(u"document.getElementById('clock').textContent.startsWith('Осталось 00:0')"_s));
    keepScreenshot(u"phone"_s);
    QVERIFY(m_browser->waitUntil(u"!document.getElementById('ended').hidden"_s, 10000));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(m_browser->text(u"endReason"_s), u"Время вышло."_s);
    // After the end the variants stay visible but locked. The length is checked too, so that a
    // page with no inputs does not pass.
    QVERIFY(m_browser
                ->evaluate(u"document.querySelectorAll('#answers input').length > 0 "
                           "&& document.getElementById('answers').disabled"_s)
                .toBool());
}

void tst_WebBrowser::phoneGoesToTheTopOfTheNextQuestion()
{
    // Questions longer than a phone's screen: the buttons are far below the question's top.
    for (int question = 0; question < m_test.QuestCount(); ++question)
        m_test.GetQuest(question).SetText(*toCp1251(QStringList(40, u"Длинный вопрос."_s).join(u'\n')));
    // init() has already built a server on the short texts. It is destroyed before its session is
    // replaced, because it refers to that session, and both are then made anew from the long
    // texts.
    m_server.reset();
    m_session = std::make_unique<ClassroomSession>(m_test);
    m_server = std::make_unique<WebTestServer>(m_test, *m_session);
    QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
    QVERIFY(openPage({ 360, 640 }));
    typeAndJoin(u"Петров Пётр"_s, m_server->joinCode());
    QVERIFY(m_browser->waitUntil(u"!document.getElementById('wait').hidden"_s));
    m_server->start(0);
    QVERIFY(m_browser->waitUntil(u"!document.getElementById('test').hidden"_s));
    chooseRightVariant(0);
    QTRY_COMPARE(m_server->session(0)->answeredCount(), 1);

    m_browser->evaluate(u"document.getElementById('next').scrollIntoView(); true"_s);
    // Makes sure the window really is scrolled down; otherwise the check of the top further on
    // would pass without the page having done anything.
    QVERIFY(m_browser->evaluate(u"window.scrollY > 300"_s).toBool());
    m_browser->evaluate(u"document.getElementById('next').click(); true"_s);
    QVERIFY(m_browser->waitUntil(u"document.getElementById('position').textContent === 'Вопрос 2 из 4'"_s));
    QCOMPARE(m_browser->evaluate(u"document.activeElement.id"_s).toString(), u"question"_s);
    // The rectangle is measured from the top of the window, not of the document, so a value from 0
    // to just under 40 means the question's number is at the top of the screen.
    const double top
        = m_browser->evaluate(u"document.getElementById('position').getBoundingClientRect().top"_s)
              .toDouble();
    QVERIFY2(top >= 0 && top < 40, qPrintable(QString::number(top)));
    keepScreenshot(u"phone-next"_s);

    // The finish asks with the count of questions left without an answer.
    m_browser->evaluate(u"document.getElementById('finish').click(); true"_s);
    QVERIFY(m_browser->waitUntil(u"!document.getElementById('confirmBox').hidden"_s));
    // One of the four questions was answered above, which leaves 3.
    QCOMPARE(m_browser->text(u"unanswered"_s), u"Вопросов без ответа: 3 из 4."_s);
}

void tst_WebBrowser::pageLoadsAmongTricklingConnections()
{
    // Every place is held by connections that trickle and come back when closed, from many
    // addresses; the page loads and the student joins all the same.
    const TricklingClients tricklers(m_server->port(), ConnectionGate::MaxConnections, 40);
    // The page is opened only once every place is taken; earlier it could simply get a free one.
    QTRY_COMPARE(m_server->findChild<ConnectionGate *>()->openConnections(), ConnectionGate::MaxConnections);
    QVERIFY(openPage());
    typeAndJoin(u"Иванов Иван"_s, m_server->joinCode());
    QVERIFY(m_browser->waitUntil(u"!document.getElementById('wait').hidden"_s));
    QCOMPARE(m_server->sessionCount(), 1);
    // Some tricklers are still connected, so the page did not get in merely because they had all
    // gone.
    QVERIFY(tricklers.connected() > 0);
}

// The sockets, timers and processes need an event loop but no display, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(tst_WebBrowser)
#include "tst_webbrowser.moc"
