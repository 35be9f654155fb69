/*
 * Checks a finished installation under a prefix fixed at build time: menu entries, file types,
 * icons, manual pages, software centre metadata and the programs themselves. Much of the judging
 * is left to standard tools started through run, and the rest is read directly from the installed
 * files. initTestCase must succeed first, because it compiles the file type database and uses the
 * installed tool to build the sample that later tests identify and dump. QMimeDatabase searches
 * the standard data folders, so the environment of the test has to make the installed data folder
 * one of them.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMimeDatabase>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

// Objects in one source file are initialized from top to bottom, so Prefix has to stay above the
// paths built from it, and DataDir above IconTheme.
const QString Prefix = QStringLiteral(OZMEL_INSTALLED_PREFIX);
const QString BinDir = Prefix + u'/' + QStringLiteral(OZMEL_INSTALLED_BINDIR);
const QString DataDir = Prefix + u'/' + QStringLiteral(OZMEL_INSTALLED_DATADIR);
const QString ManDir = Prefix + u'/' + QStringLiteral(OZMEL_INSTALLED_MANDIR);
const QString IconTheme = DataDir + u"/icons/hicolor"_s;
// Pixel sizes in which each checked icon must exist, and the size folders whose images are
// measured.
const QList<int> IconSizes { 16, 22, 24, 32, 48, 64, 128, 256 };

struct Run
{
    // Stays -1 when the program did not start, crashed or ran out of time, so a comparison with an
    // expected exit code fails.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end and hands back its exit code and both outputs. If it cannot start,
// crashes or takes over a minute, the outputs stay empty, so a failure message may have no text to
// show.
Run run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // LC_ALL overrides the other locale variables. The tests look for English text in what the
    // tools print, and UTF-8 lets Russian text pass through.
    environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run result;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// The keys of the [Desktop Entry] group of a menu entry.
QHash<QString, QString> readMenuEntry(const QString &path)
{
    // Stays empty when the file cannot be opened, so the callers see missing keys and not an
    // error.
    QHash<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    // Each group header sets this anew, so keys of a later group, such as a desktop action with
    // its own Exec, cannot replace those of the main entry.
    bool inEntry = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        // Only the first "=" separates key from value: "Exec=ozmel %f" gives "Exec" and "ozmel
        // %f", and a value may contain further "=" signs. A translated key keeps its suffix, as in
        // "Name[ru]".
        if (line.startsWith(u'['))
            inEntry = line == u"[Desktop Entry]"_s;
        else if (inEntry && line.contains(u'='))
            keys.insert(line.section(u'=', 0, 0), line.section(u'=', 1));
    }
    return keys;
}

// An icon is found by a desktop when the theme has it in every size and as a drawing.
void verifyThemeIcon(const QString &context, const QString &name)
{
    // For size 48, context "apps" and name "ozmel" the path ends in 48x48/apps/ozmel.png. A
    // failing QVERIFY2 returns only from this helper: the test is marked as failed, but its caller
    // carries on.
    for (int size : IconSizes) {
        const QString path = u"%1/%2x%2/%3/%4.png"_s.arg(IconTheme).arg(size).arg(context, name);
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    }
    const QString drawing = u"%1/scalable/%2/%3.svg"_s.arg(IconTheme, context, name);
    QVERIFY2(QFileInfo::exists(drawing), qPrintable(drawing));
}

} // namespace

class tst_InstalledTree : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void everyMenuEntryIsValid();
    void fileTypes_data();
    void fileTypes();
    void iconsHaveTheirSizes();
    void installedToolRuns();
    void manualPages_data();
    void manualPages();
    void toolManualPageHasEveryForm();
    void metainfoDescribesTheProgram_data();
    void metainfoDescribesTheProgram();
    void binariesAreHardened_data();
    void binariesAreHardened();
    void stagingLeavesTheDesktopCachesAlone();

private:
    // Holds the sample in both forms and the files that fileTypes creates, and is deleted with the
    // test object.
    QTemporaryDir m_dir;
    // The bytes of the test file built by the installed tool, used as content that carries the
    // real signature.
    QByteArray m_sampleTest;
};

void tst_InstalledTree::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // What the package's trigger does on a system: compile the file types into the database.
    const Run update = run(u"update-mime-database"_s, { DataDir + u"/mime"_s });
    QCOMPARE(update.exitCode, 0);
    // update-mime-database may complain about a file and still exit with 0, so anything on the
    // error output counts as a failure. The tool writes its results into the installed tree, which
    // therefore has to be writable.
    QCOMPARE(update.err, QByteArray());

    const QString json = m_dir.filePath(u"sample.json"_s);
    const QString test = m_dir.filePath(u"sample.ozt"_s);
    QFile jsonFile(json);
    QVERIFY(jsonFile.open(QIODevice::WriteOnly));
    jsonFile.write(R"({"testName": "Алгебра", "questions": [{"text": "2 + 2 =",
        "answers": [{"text": "4", "points": 1}, {"text": "5", "points": 0}]}]})");
    // Closing writes out the buffered text; the tool started next would otherwise find an
    // incomplete file.
    jsonFile.close();
    // Using the installed tool means a broken installation of it stops the whole suite here.
    const Run build = run(BinDir + u"/ozmel-tool"_s, { u"build"_s, json, test });
    QCOMPARE(build.exitCode, 0);
    QFile testFile(test);
    QVERIFY(testFile.open(QIODevice::ReadOnly));
    m_sampleTest = testFile.readAll();
}

void tst_InstalledTree::everyMenuEntryIsValid()
{
    const QDir applications(DataDir + u"/applications"_s);
    const QStringList entries = applications.entryList({ u"*.desktop"_s }, QDir::Files);
    // entryList sorts by name, so the lists can be compared as they are, and a third menu entry
    // would fail as surely as a missing one.
    QCOMPARE(entries, QStringList({ u"ru.tez.Ozmel.desktop"_s, u"ru.tez.OzmelStudent.desktop"_s }));
    for (const QString &name : entries) {
        const QString path = applications.filePath(name);
        const Run validation = run(u"desktop-file-validate"_s, { path });
        // The validator can print hints or warnings and still exit with 0, so its silence is
        // required as well.
        QVERIFY2(validation.exitCode == 0 && validation.out.isEmpty() && validation.err.isEmpty(),
            qPrintable(name + u": "_s + QString::fromUtf8(validation.out + validation.err)));

        const QHash<QString, QString> entry = readMenuEntry(path);
        QVERIFY2(entry.contains(u"Name[ru]"_s) && entry.contains(u"Comment[ru]"_s), qPrintable(name));
        QVERIFY2(entry.value(u"Categories"_s).split(u';').contains(u"Education"_s), qPrintable(name));
        QCOMPARE(entry.value(u"StartupNotify"_s), u"true"_s);
        QVERIFY2(!entry.value(u"StartupWMClass"_s).isEmpty(), qPrintable(name));
        // Drops the arguments: "ozmel %f" leaves "ozmel". TryExec decides whether a desktop shows
        // the entry at all, so it has to name the same program.
        const QString command = entry.value(u"Exec"_s).section(u' ', 0, 0);
        QCOMPARE(entry.value(u"TryExec"_s), command);
        const QFileInfo program(BinDir + u'/' + command);
        QVERIFY2(program.isFile() && program.isExecutable(), qPrintable(program.filePath()));
        verifyThemeIcon(u"apps"_s, entry.value(u"Icon"_s));
    }
    // The %f stands for one file chosen by the user; without it, opening a file from a file
    // manager would start the program without that file.
    QCOMPARE(readMenuEntry(applications.filePath(u"ru.tez.Ozmel.desktop"_s)).value(u"Exec"_s), u"ozmel %f"_s);
}

// The first two rows use empty files, so only the extension can decide. The third has no
// extension, so only the content can. The last puts the content of a test under the extension of a
// result and expects the extension to win.
void tst_InstalledTree::fileTypes_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("withSignature");
    QTest::addColumn<QString>("mimeType");
    QTest::addColumn<QString>("russianComment");
    QTest::addColumn<QString>("englishComment");

    const QString test = u"application/x-ozmel-test"_s;
    const QString result = u"application/x-ozmel-result"_s;
    QTest::newRow("test by its extension")
        << u"Алгебра.ozt"_s << false << test << u"Тест Ozmel"_s << u"Ozmel test"_s;
    QTest::newRow("result by its extension") << u"Иванов ИИ-Алгебра.ozr"_s << false << result
                                             << u"Результат тестирования Ozmel"_s << u"Ozmel test result"_s;
    QTest::newRow("test by its signature")
        << u"Алгебра"_s << true << test << u"Тест Ozmel"_s << u"Ozmel test"_s;
    QTest::newRow("result extension before signature")
        << u"Петров-Алгебра.ozr"_s << true << result << u"Результат тестирования Ozmel"_s
        << u"Ozmel test result"_s;
}

void tst_InstalledTree::fileTypes()
{
    QFETCH(QString, fileName);
    QFETCH(bool, withSignature);
    QFETCH(QString, mimeType);
    QFETCH(QString, russianComment);
    QFETCH(QString, englishComment);

    QFile file(m_dir.filePath(fileName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(withSignature ? m_sampleTest : QByteArray());
    file.close();

    // Looks at both the name and the content, which is why the file has to be written and closed
    // before this.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(file.fileName());
    QCOMPARE(type.name(), mimeType);
    // comment() picks its language from the default locale at the moment of the call, so one type
    // object serves both comparisons. The default stays English afterwards.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QCOMPARE(type.comment(), russianComment);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(type.comment(), englishComment);
    // By the standard rule the icon's name is the type with its slash turned into a dash:
    // application/x-ozmel-test gives application-x-ozmel-test. replace changes its string in
    // place, so it works on a copy and mimeType remains intact for the last check.
    QCOMPARE(type.iconName(), QString(mimeType).replace(u'/', u'-'));
    verifyThemeIcon(u"mimetypes"_s, type.iconName());

    const QHash<QString, QString> ozmel = readMenuEntry(DataDir + u"/applications/ru.tez.Ozmel.desktop"_s);
    // Both file types must be opened by the teacher's program, results as well as tests.
    QVERIFY(ozmel.value(u"MimeType"_s).split(u';').contains(mimeType));
}

void tst_InstalledTree::iconsHaveTheirSizes()
{
    for (int size : IconSizes) {
        const QDir folder(u"%1/%2x%2"_s.arg(IconTheme).arg(size));
        // Goes through whatever images are present, in each context folder. A missing icon is not
        // noticed here; verifyThemeIcon looks for those.
        for (const QString &context : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QDir icons(folder.filePath(context));
            for (const QString &name : icons.entryList({ u"*.png"_s }, QDir::Files)) {
                const QImage icon(icons.filePath(name));
                // An image in 48x48 must measure exactly 48 by 48 pixels and have an alpha
                // channel. A file that cannot be read as an image has no size and fails too.
                QVERIFY2(icon.size() == QSize(size, size) && icon.hasAlphaChannel(),
                    qPrintable(icons.filePath(name)));
            }
        }
    }
}

void tst_InstalledTree::installedToolRuns()
{
    const QString tool = BinDir + u"/ozmel-tool"_s;
    // Completes the round trip begun in initTestCase: the Russian test name went from JSON into
    // the test file and must come back unchanged.
    const Run dump = run(tool, { u"dump"_s, m_dir.filePath(u"sample.ozt"_s) });
    QCOMPARE(dump.exitCode, 0);
    QCOMPARE(QJsonDocument::fromJson(dump.out).object().value(u"testName"_s).toString(), u"Алгебра"_s);

    // Without arguments the tool must exit with 2 and put its usage on the error output, whereas
    // --help, used in toolManualPageHasEveryForm, must exit with 0 and print to standard output.
    const Run usage = run(tool, {});
    QCOMPARE(usage.exitCode, 2);
    QVERIFY(usage.err.contains("ozmel-tool dump"));
}

void tst_InstalledTree::manualPages_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("sections");
    const QStringList common { u"NAME"_s, u"SYNOPSIS"_s, u"DESCRIPTION"_s, u"OPTIONS"_s, u"EXIT STATUS"_s,
        u"SEE ALSO"_s };
    // The tool's page is the only one not required to have a FILES section.
    QTest::newRow("ozmel") << u"ozmel"_s << common + QStringList { u"FILES"_s };
    QTest::newRow("ozmel-student") << u"ozmel-student"_s << common + QStringList { u"FILES"_s };
    QTest::newRow("ozmel-tool") << u"ozmel-tool"_s << common;
}

// Each program has its page, formatted without a warning, with this version and its date in the
// header and the options it answers.
void tst_InstalledTree::manualPages()
{
    QFETCH(QString, program);
    QFETCH(QStringList, sections);
    const Run man = run(u"man"_s, { u"--warnings"_s, u"-l"_s, ManDir + u"/man1/"_s + program + u".1.gz"_s });
    QCOMPARE(man.exitCode, 0);
    QCOMPARE(man.err, QByteArray());
    const QString page = QString::fromUtf8(man.out);
    // The page's last line after trimming, where man puts the version and date.
    const QString footer = page.trimmed().section(u'\n', -1);
    QVERIFY2(footer.contains(QStringLiteral("Ozmel " OZMEL_VERSION))
            && footer.contains(QStringLiteral(OZMEL_RELEASE_DATE)),
        qPrintable(footer));
    // The newlines on both sides accept only a heading on a line of its own, so the same word
    // inside a sentence does not count.
    for (const QString &section : sections)
        QVERIFY2(page.contains(u'\n' + section + u'\n'), qPrintable(program + u": "_s + section));
    QVERIFY2(page.contains(u"--help"_s) && page.contains(u"--version"_s), qPrintable(page));
}

void tst_InstalledTree::toolManualPageHasEveryForm()
{
    const Run man = run(u"man"_s, { u"-l"_s, ManDir + u"/man1/ozmel-tool.1.gz"_s });
    QCOMPARE(man.exitCode, 0);
    // Every form of the command that the tool's own usage lists is in the synopsis.
    const Run usage = run(BinDir + u"/ozmel-tool"_s, { u"--help"_s });
    QCOMPARE(usage.exitCode, 0);
    int forms = 0;
    for (const QByteArray &line : usage.out.split('\n')) {
        const QByteArray form = line.trimmed();
        if (!form.startsWith("ozmel-tool "))
            continue;
        ++forms;
        // Two spaces separate a form from its explanation in the usage, so only the part before
        // them is compared. That part must appear in the page with the same spacing and unbroken
        // by a line end.
        const QByteArray synopsis = form.left(form.indexOf("  ")).trimmed();
        QVERIFY2(man.out.contains(synopsis), synopsis.constData());
    }
    // Guards against a loop that matched nothing: if the layout of the usage changed, no line
    // might be recognized and the test would otherwise pass without comparing anything.
    QVERIFY2(forms >= 5, usage.out.constData());
}

void tst_InstalledTree::metainfoDescribesTheProgram_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("teacher") << u"ru.tez.Ozmel"_s;
    QTest::newRow("student") << u"ru.tez.OzmelStudent"_s;
}

// What a software centre shows: valid, in Russian and English, launching the program's menu entry
// and offering it for the file types the entry opens.
void tst_InstalledTree::metainfoDescribesTheProgram()
{
    QFETCH(QString, id);
    const QString path = DataDir + u"/metainfo/"_s + id + u".metainfo.xml"_s;
    // --no-net keeps the validator from checking web links, so the result does not depend on a
    // connection.
    const Run validation = run(u"appstreamcli"_s, { u"validate"_s, u"--no-net"_s, path });
    QVERIFY2(validation.exitCode == 0, validation.out.constData());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    QStringList found;
    QStringList mediaTypes;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // An element without xml:lang holds the untranslated text and is recorded as English, so a
        // plain name gives "name/en" and a Russian one "name/ru".
        const QString language = xml.attributes().value(u"xml:lang"_s).toString();
        const QString element = xml.name().toString();
        if (element == u"id"_s || element == u"launchable"_s) {
            // readElementText moves the reader to the closing tag, so the loop continues after
            // this element. An entry looks like "launchable=ru.tez.Ozmel.desktop".
            found << element + u'=' + xml.readElementText();
        } else if (element == u"mediatype"_s) {
            mediaTypes << xml.readElementText();
        } else if (element == u"name"_s || element == u"summary"_s || element == u"p"_s) {
            found << element + u'/' + (language.isEmpty() ? u"en"_s : language);
        } else if (element == u"content_rating"_s || element == u"release"_s) {
            found << element;
        }
    }
    // atEnd is also true after a parse error, so without this check a malformed file would show up
    // only as missing elements.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    for (const QString &expected :
        { u"id="_s + id, u"launchable="_s + id + u".desktop"_s, u"name/en"_s, u"name/ru"_s, u"summary/en"_s,
            u"summary/ru"_s, u"p/en"_s, u"p/ru"_s, u"content_rating"_s, u"release"_s })
        QVERIFY2(found.contains(expected), qPrintable(expected + u" in "_s + found.join(u", "_s)));

    const QString entry = DataDir + u"/applications/"_s + id + u".desktop"_s;
    QVERIFY2(QFileInfo::exists(entry), qPrintable(entry));
    // The list in a menu entry may end with a semicolon, which would otherwise add an empty type.
    // Without a MimeType key the list is empty, and then the metainfo may not name a type either.
    QStringList entryTypes = readMenuEntry(entry).value(u"MimeType"_s).split(u';', Qt::SkipEmptyParts);
    // Sorting makes the order in the two files irrelevant, while a type missing from one of them
    // or listed twice still fails.
    entryTypes.sort();
    mediaTypes.sort();
    QCOMPARE(mediaTypes, entryTypes);
}

void tst_InstalledTree::binariesAreHardened_data()
{
    QTest::addColumn<QString>("program");
    for (const char *program : { "ozmel", "ozmel-student", "ozmel-tool" })
        QTest::newRow(program) << QString::fromLatin1(program);
}

// Whether the C library's start-up files carry the control-flow (CET) note. The linker marks a
// program only when every object it links carries one, and Debian 12's do not: there no program can
// be marked, whatever it was compiled with.
bool startupFilesCarryCet()
{
    // The compiler prints where it would take this start-up object from, so the file examined
    // belongs to the toolchain named by the build. If either command fails, the output lacks the
    // note and the answer is false.
    const Run startup = run(QStringLiteral(OZMEL_CXX_COMPILER), { u"-print-file-name=Scrt1.o"_s });
    const Run notes = run(u"readelf"_s, { u"-n"_s, QString::fromLocal8Bit(startup.out.trimmed()) });
    return notes.out.contains("x86 feature: IBT, SHSTK");
}

// Debian's own check of its hardening flags: a position-independent executable, the stack
// protector, checked functions, relocations read-only and bound at start, stack-clash probes (found
// only in a function with a frame larger than a page, "unknown" otherwise) and the control-flow
// marking. It fails on any of them found missing. Where the start-up files leave the marking out,
// the program's own code is checked instead for the landing pad -fcf-protection begins each function
// with.
void tst_InstalledTree::binariesAreHardened()
{
    // Must come before the checks, since QSKIP leaves the function; each row is then reported as
    // skipped.
    if (!OZMEL_HARDENED)
        QSKIP("the sanitizer and fuzzing builds are built without the hardening flags");
    QFETCH(QString, program);
    const QString path = BinDir + u'/' + program;
    const bool markable = startupFilesCarryCet();
    QStringList options;
    // Takes only the control-flow marking out of the check; the other protections stay required.
    if (!markable)
        options << u"--nocfprotection"_s;
    const Run check = run(u"hardening-check"_s, options << path);
    QVERIFY2(check.exitCode == 0, check.out.constData());
    if (!markable) {
        // Disassembles main alone, so the program must still have that symbol: with a stripped one
        // the "<main>:" line is absent and the test fails. endbr64 is the x86-64 landing pad
        // instruction.
        const Run main = run(u"objdump"_s, { u"--disassemble=main"_s, path });
        QVERIFY2(main.out.contains("<main>:\n") && main.out.contains("endbr64"), main.out.constData());
    }
}

// Staging for a package leaves the desktop's caches to the package's triggers on the target system.
void tst_InstalledTree::stagingLeavesTheDesktopCachesAlone()
{
    // update-desktop-database and gtk-update-icon-cache write these files. initTestCase refreshes
    // only the file type database, so finding either here means the installation ran one of those
    // tools.
    QVERIFY(!QFileInfo::exists(DataDir + u"/applications/mimeinfo.cache"_s));
    QVERIFY(!QFileInfo::exists(IconTheme + u"/icon-theme.cache"_s));
}

// Runs without a window system: only a core application is created, and QImage can read the icons
// without a GUI application.
QTEST_GUILESS_MAIN(tst_InstalledTree)
#include "tst_installedtree.moc"
