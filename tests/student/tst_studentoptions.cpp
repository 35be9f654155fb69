#include "StudentOptions.h"

#include <QTest>

using namespace Qt::StringLiterals;

class tst_StudentOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
};

void tst_StudentOptions::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("understood");
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("port"); // -1: not given
    QTest::addColumn<QString>("name");
    QTest::newRow("nothing") << QStringList {} << true << QString() << -1 << QString();
    QTest::newRow("all three") << QStringList { u"--server"_s, u"10.0.0.5"_s, u"--port"_s, u"6000"_s,
        u"--name"_s, u" Иванов И. "_s }
                               << true << u"10.0.0.5"_s << 6000 << u"Иванов И."_s;
    QTest::newRow("port zero") << QStringList { u"--port"_s, u"0"_s } << false << QString() << -1
                               << QString();
    QTest::newRow("port too large") << QStringList { u"--port=70000"_s } << false << QString() << -1
                                    << QString();
    QTest::newRow("unknown option") << QStringList { u"--teacher"_s } << false << QString() << -1
                                    << QString();
    QTest::newRow("stray argument") << QStringList { u"class"_s } << false << QString() << -1 << QString();
}

void tst_StudentOptions::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, understood);
    QFETCH(QString, server);
    QFETCH(int, port);
    QFETCH(QString, name);
    QString error;
    const auto options = StudentOptions::parse(QStringList { u"ozmel-student"_s } + arguments, &error);
    QCOMPARE(bool(options), understood);
    if (!options) {
        QVERIFY(!error.isEmpty());
        return;
    }
    QCOMPARE(options->server, server);
    QCOMPARE(options->port ? int(*options->port) : -1, port);
    QCOMPARE(options->name, name);
}

QTEST_GUILESS_MAIN(tst_StudentOptions)
#include "tst_studentoptions.moc"
