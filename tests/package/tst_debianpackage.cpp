#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QByteArray runOrFail(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(240000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return {};
    }
    return process.readAllStandardOutput();
}

} // namespace

// The package that `--target package` builds, made here by CPack into a folder of its own.
class TestDebianPackage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void controlFields();
    void dependencies_data();
    void dependencies();
    void contents_data();
    void contents();

private:
    QString field(const QString &name) const;

    QTemporaryDir m_dir;
    QString m_package;
    QStringList m_paths;
};

void TestDebianPackage::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(!runOrFail(QStringLiteral(OZMEL_CPACK),
        { u"--config"_s, QStringLiteral(OZMEL_CPACK_CONFIG), u"-B"_s, m_dir.path() })
                 .isNull());
    const QStringList packages = QDir(m_dir.path()).entryList({ u"ozmel_*.deb"_s }, QDir::Files);
    QCOMPARE(packages.size(), 1);
    m_package = m_dir.filePath(packages.first());

    const QByteArray listing = runOrFail(u"dpkg-deb"_s, { u"--contents"_s, m_package });
    for (const QByteArray &line : listing.split('\n'))
        if (!line.isEmpty())
            m_paths << QString::fromUtf8(line.mid(line.indexOf("./")));
    QVERIFY(!m_paths.isEmpty());
}

QString TestDebianPackage::field(const QString &name) const
{
    return QString::fromUtf8(runOrFail(u"dpkg-deb"_s, { u"--field"_s, m_package, name })).trimmed();
}

void TestDebianPackage::controlFields()
{
    QCOMPARE(field(u"Package"_s), u"ozmel"_s);
    QCOMPARE(field(u"Version"_s), QStringLiteral(OZMEL_VERSION));
    QCOMPARE(field(u"Section"_s), u"education"_s);
    QVERIFY(!field(u"Maintainer"_s).isEmpty());
    // A synopsis, then the English and the Russian paragraphs.
    const QString description = field(u"Description"_s);
    QVERIFY2(
        description.count(u"\n .\n"_s) >= 1 && description.contains(u"Учитель"_s), qPrintable(description));
}

void TestDebianPackage::dependencies_data()
{
    QTest::addColumn<QString>("package");
    QTest::newRow("a window system for Qt") << u"qt6-qpa-plugins"_s;
    QTest::newRow("Qt's Russian texts") << u"qt6-translations-l10n"_s;
    QTest::newRow("Courier New metrics") << u"fonts-liberation"_s;
    QTest::newRow("found from the libraries") << u"libqt6widgets6"_s;
}

void TestDebianPackage::dependencies()
{
    QFETCH(QString, package);
    QStringList names;
    for (const QString &dependency : field(u"Depends"_s).split(u','))
        names << dependency.trimmed().section(u' ', 0, 0);
    QVERIFY2(names.contains(package), qPrintable(names.join(u", "_s)));
}

void TestDebianPackage::contents_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("program") << u"./usr/bin/ozmel"_s;
    QTest::newRow("student program") << u"./usr/bin/ozmel-student"_s;
    QTest::newRow("tool") << u"./usr/bin/ozmel-tool"_s;
    QTest::newRow("menu entry") << u"./usr/share/applications/ozmel.desktop"_s;
    QTest::newRow("student menu entry") << u"./usr/share/applications/ozmel-student.desktop"_s;
    QTest::newRow("file types") << u"./usr/share/mime/packages/ozmel.xml"_s;
    QTest::newRow("icon") << u"./usr/share/icons/hicolor/scalable/apps/ozmel.svg"_s;
    QTest::newRow("manual page") << u"./usr/share/man/man1/ozmel-tool.1.gz"_s;
}

void TestDebianPackage::contents()
{
    QFETCH(QString, path);
    QVERIFY2(m_paths.contains(path), qPrintable(m_paths.join(u'\n')));
    for (const QString &packaged : std::as_const(m_paths))
        QVERIFY2(packaged.startsWith(u"./usr/"_s) || packaged == u"./"_s, qPrintable(packaged));
}

QTEST_GUILESS_MAIN(TestDebianPackage)
#include "tst_debianpackage.moc"
