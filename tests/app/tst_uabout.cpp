/*
 * Checks TFAbout in its two roles, as the About box and as the splash at start-up. Its timer runs
 * from creation in both, but after showAsSplash() the window refuses to close until the timer has
 * stopped. The link cases put OpenedUrls in place of the system's browser and mail program and
 * compare the addresses it collects. Widgets are reached by object name.
 */
#include "StartUp.h"
#include "UAbout.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

using namespace Qt::StringLiterals;

// Lets a test table column hold AboutLinks, which addColumn() and QFETCH need.
Q_DECLARE_METATYPE(AboutLinks)

namespace {

// Turns the label's markup into the text a reader sees. An address with "&" in it, written as
// "&amp;" in markup, thus compares equal to the plain address.
QString shownText(const QLabel *label)
{
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

} // namespace

// Stands in for the system's browser and mail program.
class OpenedUrls : public QObject
{
    Q_OBJECT

public:
    // The handlers are found by the slot's name at run time, so "open" must remain a slot that
    // takes a QUrl.
    OpenedUrls()
    {
        for (const QString &scheme : { u"http"_s, u"https"_s, u"mailto"_s })
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    // The handlers are registered for the whole process and would otherwise still point to this
    // object after it is gone.
    ~OpenedUrls() override
    {
        for (const QString &scheme : { u"http"_s, u"https"_s, u"mailto"_s })
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl &url) { urls << url; }
};

class tst_UAbout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { StartUp::setUpApplication(); }
    void showsTheProductAndItsMaker();
    void timerRunsFromCreationAndSwitchesItselfOff();
    void splashCannotBeClosedWithOk();
    void splashStaysThroughEscapeAndCloseBox();
    void aboutBoxClosesWithEscapeAtOnce();
    void linkOpensItsAddress_data();
    void linkOpensItsAddress();
    void noAddressShowsNoLink();
};

void tst_UAbout::showsTheProductAndItsMaker()
{
    TFAbout about(AboutLinks {});

    QCOMPARE(about.windowTitle(), u"О программе"_s);
    QCOMPARE(about.findChild<QLabel *>(u"RxLabel1"_s)->text(), u"Vetra"_s);
    QCOMPARE(about.findChild<QLabel *>(u"RLl"_s)->text(), u"Ozmel"_s);
    QCOMPARE(
        about.findChild<QLabel *>(u"Label1"_s)->text(), u"Версия - "_s + QString::fromUtf8(OZMEL_VERSION));
    const QPixmap logo = about.findChild<QLabel *>(u"Im1"_s)->pixmap();
    QVERIFY2(!logo.isNull(), "the VETRA resource is missing");
    QCOMPARE(logo.size(), QSize(190, 190));

    about.show();
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    QCOMPARE(about.minimumSize(), about.maximumSize());
    QVERIFY(about.width() >= 465 && about.height() >= 250);
}

void tst_UAbout::timerRunsFromCreationAndSwitchesItselfOff()
{
    TFAbout about(AboutLinks {});
    auto *timer = about.findChild<QTimer *>(u"Tm1"_s);
    // Active before show(): the time counts from creation, not from the first appearance.
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 1200);

    about.show();
    // The limit of 5000 ms leaves a slow machine ample room beyond the 1200 ms interval.
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 5000);
    // The timer's end closes nothing by itself; the box stays until someone closes it.
    QVERIFY(about.isVisible());
    QVERIFY(about.findChild<QPushButton *>(u"BitBtn1"_s)->isEnabled());
}

void tst_UAbout::splashCannotBeClosedWithOk()
{
    TFAbout splash(AboutLinks {});
    splash.showAsSplash();
    auto *ok = splash.findChild<QPushButton *>(u"BitBtn1"_s);
    QVERIFY(!ok->isEnabled());

    // The mouse and the Return key are the two ways to OK, and both must be dead while the button
    // is disabled.
    QTest::mouseClick(ok, Qt::LeftButton);
    QTest::keyClick(&splash, Qt::Key_Return);

    QVERIFY(splash.isVisible());
    QCOMPARE(splash.result(), int(QDialog::Rejected));
}

void tst_UAbout::splashStaysThroughEscapeAndCloseBox()
{
    TFAbout splash(AboutLinks {});
    splash.showAsSplash();
    auto *timer = splash.findChild<QTimer *>(u"Tm1"_s);

    QTest::keyClick(&splash, Qt::Key_Escape);
    // close() returns false when the window turns the request down, as it must while the timer
    // runs.
    QVERIFY(!splash.close());
    QVERIFY(splash.isVisible());
    QVERIFY(timer->isActive());

    QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 5000);
    // The same request succeeds once the timer has stopped, so the splash is held for its time and
    // no longer.
    QVERIFY(splash.close());
}

void tst_UAbout::aboutBoxClosesWithEscapeAtOnce()
{
    TFAbout about(AboutLinks {});
    about.show();
    // Shows that the timer is still running when Escape arrives: unlike the splash, the ordinary
    // box does not wait for it.
    QVERIFY(about.findChild<QTimer *>(u"Tm1"_s)->isActive());

    QTest::keyClick(&about, Qt::Key_Escape);

    QVERIFY(!about.isVisible());
}

void tst_UAbout::linkOpensItsAddress_data()
{
    QTest::addColumn<AboutLinks>("links");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QUrl>("opened");

    // The "&" in the home page shows whether the address survives being put into the label's
    // markup and read back.
    const AboutLinks links { u"https://vetra.example/ozmel?lang=ru&page=1"_s, u"info@vetra.example"_s,
        u"support@vetra.example"_s };
    QTest::newRow("home page") << links << u"Label5"_s << links.homePage << QUrl(links.homePage);
    QTest::newRow("home page without a scheme") << AboutLinks { u"vetra.example"_s, {}, {} } << u"Label5"_s
                                                << u"vetra.example"_s << QUrl(u"http://vetra.example"_s);
    QTest::newRow("contact mail") << links << u"Label6"_s << links.contactMail
                                  << QUrl(u"mailto:info@vetra.example"_s);
    QTest::newRow("support mail") << links << u"Label2"_s << links.supportMail
                                  << QUrl(u"mailto:support@vetra.example"_s);
}

void tst_UAbout::linkOpensItsAddress()
{
    QFETCH(AboutLinks, links);
    QFETCH(QString, label);
    QFETCH(QString, shown);
    QFETCH(QUrl, opened);
    OpenedUrls system;
    TFAbout about(links);
    about.show();

    auto *link = about.findChild<QLabel *>(label);
    QVERIFY(link->isVisible());
    QCOMPARE(shownText(link), shown);
    // Emitting the signal stands for a click. It carries just "#", so the address that opens must
    // come from the links given to the dialog.
    Q_EMIT link->linkActivated(u"#"_s);

    // Comparing the whole list also catches an address that is opened twice.
    QCOMPARE(system.urls, QList<QUrl> { opened });
}

void tst_UAbout::noAddressShowsNoLink()
{
    TFAbout about(AboutLinks {});
    about.show();
    for (const QString &name : { u"Label5"_s, u"Label6"_s, u"Label2"_s, u"Label3"_s, u"Label4"_s })
        QVERIFY2(!about.findChild<QLabel *>(name)->isVisible(), qPrintable(name));

    // With the support address alone, its two labels appear while the contact mail stays hidden,
    // so one address does not bring out the others.
    TFAbout supportOnly(AboutLinks { {}, {}, u"support@vetra.example"_s });
    supportOnly.show();
    QVERIFY(supportOnly.findChild<QLabel *>(u"Label4"_s)->isVisible());
    QVERIFY(supportOnly.findChild<QLabel *>(u"Label2"_s)->isVisible());
    QVERIFY(!supportOnly.findChild<QLabel *>(u"Label6"_s)->isVisible());
}

QTEST_MAIN(tst_UAbout)
#include "tst_uabout.moc"
