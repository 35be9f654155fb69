/*
 * Has CPack build the Debian packages into a temporary folder and then inspects them with
 * dpkg-deb, dpkg-parsechangelog and lintian. initTestCase has to come first, as Qt Test ensures:
 * it records where each .deb lies and which paths it holds, and the package checks read those two
 * hashes. Control fields are queried from the .deb on each request, while the path checks use the
 * lists already in memory. Only the changelog check works from a file outside the packages.
 */
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The keys of m_files and m_paths, and the exact set of packages CPack must produce. A further
// package also needs its own rows in contents_data, and noFileInBothPackages compares only these
// two names.
const QStringList Packages { u"ozmel"_s, u"ozmel-student"_s };

// Gives the program's standard output, or a null array after a failure. It only prints a warning
// and never fails the test by itself, so the caller has to check what it gets back.
QByteArray runOrFail(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished is false both when the program cannot start and when four minutes run out.
    // The exit code is asked for last because it means something only after a normal exit.
    if (!process.waitForFinished(240000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning("%s failed: %s%s", qPrintable(program), process.readAllStandardOutput().constData(),
            process.readAllStandardError().constData());
        return {};
    }
    return process.readAllStandardOutput();
}

} // namespace

// The packages that `--target package` builds, made here by CPack into a folder of their own.
class tst_DebianPackage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void controlFields_data();
    void controlFields();
    void changelogHasThisVersion();
    void dependencies_data();
    void dependencies();
    void contents_data();
    void contents();
    void noFileInBothPackages();
    void lintianAcceptsThePackages();

private:
    QString field(const QString &package, const QString &name) const;

    // Holds the built packages for the whole run and removes them when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // Package name to the full path of its .deb.
    QHash<QString, QString> m_files;
    // Package name to its paths as dpkg-deb lists them: each begins with "./", and a folder ends
    // with a slash.
    QHash<QString, QStringList> m_paths;
};

void tst_DebianPackage::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(!runOrFail(QStringLiteral(OZMEL_CPACK),
        { u"--config"_s, QStringLiteral(OZMEL_CPACK_CONFIG), u"-B"_s, m_dir.path() })
                 .isNull());
    const QStringList built = QDir(m_dir.path()).entryList({ u"*.deb"_s }, QDir::Files);
    // Together with the lookup by name below, this rules out both a missing package and an extra
    // one: two names and three .deb files fail here.
    QCOMPARE(built.size(), Packages.size());
    for (const QString &package : Packages) {
        // The architecture is part of the expected name, so the test holds only for an amd64
        // build. With version 1.2 the first file would be ozmel_1.2_amd64.deb.
        const QString file = m_dir.filePath(u"%1_%2_amd64.deb"_s.arg(package, QStringLiteral(OZMEL_VERSION)));
        QVERIFY2(built.contains(QFileInfo(file).fileName()), qPrintable(built.join(u", "_s)));
        m_files.insert(package, file);
        const QByteArray listing = runOrFail(u"dpkg-deb"_s, { u"--contents"_s, file });
        // A listing line begins with mode, owner, size and date; cutting at "./" leaves only the
        // path, such as "./usr/bin/ozmel". The newline that ends the listing makes split yield an
        // empty last item, which is skipped.
        for (const QByteArray &line : listing.split('\n'))
            if (!line.isEmpty())
                m_paths[package] << QString::fromUtf8(line.mid(line.indexOf("./")));
        // Also catches a failed dpkg-deb, whose null output leaves the list empty.
        QVERIFY(!m_paths[package].isEmpty());
    }
}

// Asked for a single field, dpkg-deb prints the value without the field's name. A failed call
// gives an empty string, which then fails the caller's comparison.
QString tst_DebianPackage::field(const QString &package, const QString &name) const
{
    return QString::fromUtf8(runOrFail(u"dpkg-deb"_s, { u"--field"_s, m_files.value(package), name }))
        .trimmed();
}

void tst_DebianPackage::controlFields_data()
{
    QTest::addColumn<QString>("package");
    for (const QString &package : Packages)
        QTest::newRow(qPrintable(package)) << package;
}

void tst_DebianPackage::controlFields()
{
    QFETCH(QString, package);
    QCOMPARE(field(package, u"Package"_s), package);
    QCOMPARE(field(package, u"Version"_s), QStringLiteral(OZMEL_VERSION));
    QCOMPARE(field(package, u"Section"_s), u"education"_s);
    const QString maintainer = field(package, u"Maintainer"_s);
    // Requires a name, a space, and an address in angle brackets with text on both sides of the @.
    QVERIFY2(maintainer.contains(QRegularExpression(u"^[^<]+ <[^@>]+@[^>]+>$"_s)), qPrintable(maintainer));
    // Without it Qt falls back to XWayland on a Wayland desktop.
    QCOMPARE(field(package, u"Recommends"_s), u"qt6-wayland"_s);
    // A synopsis, then paragraphs in English; the Russian texts are in the metainfo and menu entries.
    const QString description = field(package, u"Description"_s);
    // In a control file a line holding only a dot stands for a blank line, so one such line means
    // the long description has at least two paragraphs.
    QVERIFY2(description.count(u"\n .\n"_s) >= 1, qPrintable(description));
    for (const QChar character : description)
        QVERIFY2(character.unicode() < 0x80, qPrintable(description));
}

// dpkg-parsechangelog reports the newest entry by default, so raising the version needs a new
// entry at the top of the changelog. The whole version string is compared, including any Debian
// revision.
void tst_DebianPackage::changelogHasThisVersion()
{
    const QByteArray version = runOrFail(u"dpkg-parsechangelog"_s,
        { u"-l"_s, QStringLiteral(OZMEL_CHANGELOG), u"--show-field"_s, u"Version"_s });
    QCOMPARE(version.trimmed(), QByteArray(OZMEL_VERSION));
}

// The names are matched exactly, so a distribution that renames a library package needs its row
// changed here.
void tst_DebianPackage::dependencies_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("dependency");
    for (const QString &package : Packages) {
        QTest::addRow("%s: a window system for Qt", qPrintable(package)) << package << u"qt6-qpa-plugins"_s;
        QTest::addRow("%s: Qt's Russian texts", qPrintable(package)) << package << u"qt6-translations-l10n"_s;
        QTest::addRow("%s: Courier New metrics", qPrintable(package)) << package << u"fonts-liberation"_s;
        QTest::addRow("%s: found from the libraries", qPrintable(package)) << package << u"libqt6widgets6"_s;
    }
    QTest::newRow("ozmel: the journal's charts") << u"ozmel"_s << u"libqt6charts6"_s;
    QTest::newRow("ozmel: question banks in Word and LibreOffice documents") << u"ozmel"_s << u"libzip4"_s;
}

void tst_DebianPackage::dependencies()
{
    QFETCH(QString, package);
    QFETCH(QString, dependency);
    QStringList names;
    // Reduces each item to its bare name: "libzip4 (>= 1.7), fonts-liberation" becomes "libzip4"
    // and "fonts-liberation". Of alternatives joined by "|", only the first is kept.
    for (const QString &depends : field(package, u"Depends"_s).split(u','))
        names << depends.trimmed().section(u' ', 0, 0);
    QVERIFY2(names.contains(dependency), qPrintable(names.join(u", "_s)));
}

void tst_DebianPackage::contents_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("path");
    const QString teacher = u"ozmel"_s;
    const QString student = u"ozmel-student"_s;
    QTest::newRow("program") << teacher << u"./usr/bin/ozmel"_s;
    QTest::newRow("tool") << teacher << u"./usr/bin/ozmel-tool"_s;
    QTest::newRow("menu entry") << teacher << u"./usr/share/applications/ru.tez.Ozmel.desktop"_s;
    QTest::newRow("metainfo") << teacher << u"./usr/share/metainfo/ru.tez.Ozmel.metainfo.xml"_s;
    QTest::newRow("file types") << teacher << u"./usr/share/mime/packages/ozmel.xml"_s;
    QTest::newRow("icon") << teacher << u"./usr/share/icons/hicolor/scalable/apps/ozmel.svg"_s;
    QTest::newRow("file type icon")
        << teacher << u"./usr/share/icons/hicolor/48x48/mimetypes/application-x-ozmel-test.png"_s;
    QTest::newRow("manual page") << teacher << u"./usr/share/man/man1/ozmel.1.gz"_s;
    QTest::newRow("tool's manual page") << teacher << u"./usr/share/man/man1/ozmel-tool.1.gz"_s;
    QTest::newRow("copyright") << teacher << u"./usr/share/doc/ozmel/copyright"_s;
    QTest::newRow("changelog") << teacher << u"./usr/share/doc/ozmel/changelog.gz"_s;
    QTest::newRow("student program") << student << u"./usr/bin/ozmel-student"_s;
    QTest::newRow("student menu entry")
        << student << u"./usr/share/applications/ru.tez.OzmelStudent.desktop"_s;
    QTest::newRow("student metainfo")
        << student << u"./usr/share/metainfo/ru.tez.OzmelStudent.metainfo.xml"_s;
    QTest::newRow("student icon") << student
                                  << u"./usr/share/icons/hicolor/scalable/apps/ozmel-student.svg"_s;
    QTest::newRow("student manual page") << student << u"./usr/share/man/man1/ozmel-student.1.gz"_s;
    QTest::newRow("student copyright") << student << u"./usr/share/doc/ozmel-student/copyright"_s;
    QTest::newRow("student changelog") << student << u"./usr/share/doc/ozmel-student/changelog.gz"_s;
}

void tst_DebianPackage::contents()
{
    QFETCH(QString, package);
    QFETCH(QString, path);
    const QStringList &paths = m_paths[package];
    QVERIFY2(paths.contains(path), qPrintable(paths.join(u'\n')));
    // Each row repeats this for the whole package: apart from the root entry "./", nothing may be
    // installed outside /usr.
    for (const QString &packaged : paths)
        QVERIFY2(packaged.startsWith(u"./usr/"_s) || packaged == u"./"_s, qPrintable(packaged));
}

// Two packages that ship the same file cannot be installed side by side.
void tst_DebianPackage::noFileInBothPackages()
{
    // Folders such as "./usr/bin/" belong to both packages, which dpkg allows, so paths ending in
    // a slash are left out of the comparison.
    QSet<QString> shared;
    for (const QString &path : std::as_const(m_paths[u"ozmel"_s]))
        if (!path.endsWith(u'/') && m_paths[u"ozmel-student"_s].contains(path))
            shared.insert(path);
    QVERIFY2(shared.isEmpty(), qPrintable(shared.values().join(u'\n')));
}

void tst_DebianPackage::lintianAcceptsThePackages()
{
    QProcess lintian;
    // Merging the channels keeps lintian's findings and its own error messages together in one
    // report, which becomes the failure message.
    lintian.setProcessChannelMode(QProcess::MergedChannels);
    // Warnings count as failures too. Both packages go into one run, in whatever order the hash
    // gives them.
    lintian.start(u"lintian"_s, QStringList { u"--fail-on"_s, u"error,warning"_s } + m_files.values());
    QVERIFY2(lintian.waitForStarted(), "lintian cannot be run: scripts/common.sh installs it");
    QVERIFY2(lintian.waitForFinished(240000), "lintian did not end");
    const QByteArray report = lintian.readAll();
    QVERIFY2(lintian.exitStatus() == QProcess::NormalExit && lintian.exitCode() == 0, report.constData());
}

QTEST_GUILESS_MAIN(tst_DebianPackage)
#include "tst_debianpackage.moc"
