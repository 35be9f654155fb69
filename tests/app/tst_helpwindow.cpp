/*
 * Checks the help window and the HTML topics held in the program's resources. The window must open
 * at the contents and return there, each link must lead to an existing page, and the contents must
 * list each topic. The link checks bypass the window: they list the resource folder, parse each
 * page with QTextDocument and compare the targets found.
 */
#include "HelpWindow.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

using namespace Qt::StringLiterals;

namespace {

// File classes use the ":/help" spelling, while links and the browser use "qrc:/help/"; both name
// the same resources.
const QString helpFolder = u":/help"_s;

QUrl topicUrl(const QString &fileName)
{
    return QUrl(u"qrc:/help/"_s + fileName);
}

QString readTopic(const QString &fileName)
{
    QFile file(helpFolder + u'/' + fileName);
    // An unreadable topic gives an empty string, which everyLinkLeadsToATopic() reports as a
    // failure.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The targets of all links of one help topic, resolved against the topic's own address.
QList<QUrl> linksOf(const QString &fileName)
{
    QTextDocument document;
    document.setHtml(readTopic(fileName));
    QList<QUrl> links;
    // QTextDocument keeps a link as a character format on text fragments, so each fragment of each
    // block is visited. A link with mixed formatting spans several fragments and is listed more
    // than once, which does not affect the checks.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QString href = fragment.fragment().charFormat().anchorHref();
            // Plain text has an empty target. A relative "about.html" is resolved to
            // "qrc:/help/about.html".
            if (!href.isEmpty())
                links << topicUrl(fileName).resolved(QUrl(href));
        }
    }
    return links;
}

} // namespace

class tst_HelpWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstTopicIsTheContents();
    void showFirstTopicComesBackToTheContents();
    void everyLinkLeadsToATopic();
    void everyTopicIsListedInTheContents();
};

void tst_HelpWindow::firstTopicIsTheContents()
{
    HelpWindow help(nullptr);
    help.showFirstTopic();
    auto *browser = help.findChild<QTextBrowser *>();
    QCOMPARE(browser->source(), HelpWindow::firstTopic());
    QCOMPARE(browser->documentTitle(), u"Справка по системе Ozmel"_s);
    QVERIFY(browser->toPlainText().contains(u"Как пользоваться справкой"_s));
}

void tst_HelpWindow::showFirstTopicComesBackToTheContents()
{
    QWidget owner;
    HelpWindow help(&owner);
    help.showFirstTopic();
    auto *browser = help.findChild<QTextBrowser *>();
    // Moves away from the contents first, so that the second call has something to undo.
    browser->setSource(topicUrl(u"about.html"_s));
    QCOMPARE(browser->documentTitle(), u"Окно «О программе»"_s);

    help.showFirstTopic();

    QVERIFY(help.isVisible());
    QCOMPARE(browser->source(), HelpWindow::firstTopic());
}

void tst_HelpWindow::everyLinkLeadsToATopic()
{
    const QStringList topics = QDir(helpFolder).entryList({ u"*.html"_s });
    // Also keeps the loop from passing without a single check when the folder listing is empty.
    QVERIFY(topics.contains(HelpWindow::firstTopic().fileName()));
    for (const QString &topic : topics) {
        QVERIFY2(!readTopic(topic).isEmpty(), qPrintable(topic));
        for (const QUrl &link : linksOf(topic)) {
            // A web address would fail here. Below, path() leaves out any "#" part, so
            // "qrc:/help/about.html#x" is looked up as ":/help/about.html".
            QCOMPARE(link.scheme(), u"qrc"_s);
            QVERIFY2(QFile::exists(u':' + link.path()), qPrintable(topic + u" → "_s + link.toString()));
        }
    }
}

void tst_HelpWindow::everyTopicIsListedInTheContents()
{
    QSet<QString> listed;
    for (const QUrl &link : linksOf(HelpWindow::firstTopic().fileName()))
        listed << link.fileName();
    for (const QString &topic : QDir(helpFolder).entryList({ u"*.html"_s })) {
        // The contents page is not required to link to itself.
        if (topicUrl(topic) != HelpWindow::firstTopic())
            QVERIFY2(listed.contains(topic), qPrintable(topic));
    }
}

QTEST_MAIN(tst_HelpWindow)
#include "tst_helpwindow.moc"
