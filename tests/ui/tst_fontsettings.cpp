/*
 * Checks how a FontPreference travels between an INI file and a widget. LoadFontSettings() and
 * SaveFontSettings() work on five keys that share a prefix, while store() and stored() reach the
 * same file directly, so a test can plant raw text and see exactly what was written back. init()
 * gives each test and each data row its own folders, so a key that was not planted is missing and
 * must load as its default. The last tests cover applying a preference to an editor and deriving a
 * row height from a font.
 */
#include "FontSettings.h"
#include "TemporaryUserFolders.h"

#include <QPlainTextEdit>
#include <QSettings>
#include <QTest>

using namespace Qt::StringLiterals;

// Lets a FontColour travel inside a QVariant, which the data column and QFETCH in colourNumbers()
// need.
Q_DECLARE_METATYPE(FontColour)

class tst_FontSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void firstRunGivesTheDefaultFontAndWritesItBack();
    void unreadableValueGivesItsDefault_data();
    void unreadableValueGivesItsDefault();
    void styleBits_data();
    void styleBits();
    void colourNumbers_data();
    void colourNumbers();
    void charsetIsWrittenBackAsRead_data();
    void charsetIsWrittenBackAsRead();
    void prefixesKeepTheirOwnFont();
    void appliedPreferenceShowsFontAndColour();
    void rowHeight_data();
    void rowHeight();

private:
    QString stored(const QString &key) const;
    void store(const QString &key, const QString &value);

    std::unique_ptr<TemporaryUserFolders> m_folders;
};

void tst_FontSettings::init()
{
    // QTest calls init() before every data row as well, so a value planted by one row cannot reach
    // the next.
    m_folders = std::make_unique<TemporaryUserFolders>();
    QVERIFY(m_folders->isValid());
}

void tst_FontSettings::cleanup()
{
    // Released here because the assignment in init() would build the new folders before destroying
    // the old ones.
    m_folders.reset();
}

QString tst_FontSettings::stored(const QString &key) const
{
    // A missing key gives an empty string, so it cannot pass for a written "0".
    return QSettings(m_folders->settingsFile(), QSettings::IniFormat).value(key).toString();
}

void tst_FontSettings::store(const QString &key, const QString &value)
{
    // The temporary QSettings writes its changes out when it is destroyed at the end of this
    // statement, before the test goes on to load them.
    QSettings(m_folders->settingsFile(), QSettings::IniFormat).setValue(key, value);
}

void tst_FontSettings::firstRunGivesTheDefaultFontAndWritesItBack()
{
    const FontPreference preference = LoadFontSettings(u"fk_"_s);

    QCOMPARE(preference.font.family(), u"Courier New"_s);
    QCOMPARE(preference.font.pointSize(), 9);
    QVERIFY(!preference.font.bold() && !preference.font.italic());
    QVERIFY(!preference.font.underline() && !preference.font.strikeOut());
    QCOMPARE(preference.colour, FontColour(QPalette::Text));
    QCOMPARE(preference.charset, 204);

    SaveFontSettings(u"fk_"_s, preference);
    QCOMPARE(stored(u"fk_name"_s), u"Courier New"_s);
    QCOMPARE(stored(u"fk_charset"_s), u"204"_s);
    // A colour tied to a palette role is stored as a negative number, unlike a plain RGB value.
    QCOMPARE(stored(u"fk_color"_s), u"-2147483640"_s);
    QCOMPARE(stored(u"fk_size"_s), u"9"_s);
    QCOMPARE(stored(u"fk_style"_s), u"0"_s);
}

void tst_FontSettings::unreadableValueGivesItsDefault_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("letters for the size") << u"fk_size"_s << u"девять"_s;
    QTest::newRow("empty size") << u"fk_size"_s << QString();
    // A number must be readable as a whole: "12pt" does not count as 12, nor does "10.5" in the
    // next row count as 10.
    QTest::newRow("size with a tail") << u"fk_size"_s << u"12pt"_s;
    QTest::newRow("fractional size") << u"fk_size"_s << u"10.5"_s;
    // This is 2^32 + 9, too large for a 32-bit integer.
    QTest::newRow("size beyond 32 bits") << u"fk_size"_s << u"4294967305"_s;
    // Zero parses as a number, but a font needs a point size above zero, so it gives the default
    // as well.
    QTest::newRow("no points") << u"fk_size"_s << u"0"_s;
    QTest::newRow("letters for the charset") << u"fk_charset"_s << u"cyrillic"_s;
    QTest::newRow("letters for the colour") << u"fk_color"_s << u"red"_s;
    QTest::newRow("letters for the style") << u"fk_style"_s << u"bold"_s;
}

void tst_FontSettings::unreadableValueGivesItsDefault()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    store(key, value);

    // Loading replaces the unreadable value with its default and saving writes that default over
    // it, so the file is repaired in one pass.
    SaveFontSettings(u"fk_"_s, LoadFontSettings(u"fk_"_s));

    const QStringList defaults { u"Courier New"_s, u"204"_s, u"-2147483640"_s, u"9"_s, u"0"_s };
    const QStringList keys { u"fk_name"_s, u"fk_charset"_s, u"fk_color"_s, u"fk_size"_s, u"fk_style"_s };
    // All five keys are compared, so a bad value must not disturb its neighbours either.
    for (qsizetype i = 0; i < keys.size(); ++i)
        QCOMPARE(stored(keys[i]), defaults[i]);
}

void tst_FontSettings::styleBits_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<bool>("strikeOut");
    QTest::addColumn<int>("writtenBack");

    // Bold is 1, italic 2, underline 4 and strike-out 8, so bold italic is 1 + 2 = 3 and all four
    // make 15.
    QTest::newRow("bold italic") << 3 << true << true << false << false << 3;
    QTest::newRow("underline") << 4 << false << false << true << false << 4;
    QTest::newRow("strike-out") << 8 << false << false << false << true << 8;
    QTest::newRow("all four") << 15 << true << true << true << true << 15;
    // 16 | 32 | 2 is 50, of which only the 2 for italic is understood. Saving builds the number
    // from the font, so the other bits vanish from the file.
    QTest::newRow("other bits ignored") << (16 | 32 | 2) << false << true << false << false << 2;
}

void tst_FontSettings::styleBits()
{
    QFETCH(int, style);
    store(u"fk_style"_s, QString::number(style));

    const FontPreference preference = LoadFontSettings(u"fk_"_s);
    QTEST(preference.font.bold(), "bold");
    QTEST(preference.font.italic(), "italic");
    QTEST(preference.font.underline(), "underline");
    QTEST(preference.font.strikeOut(), "strikeOut");

    SaveFontSettings(u"fk_"_s, preference);
    QTEST(stored(u"fk_style"_s).toInt(), "writtenBack");
}

void tst_FontSettings::colourNumbers_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<FontColour>("colour");
    QTest::addColumn<QString>("writtenBack");

    // Red sits in the lowest byte and blue in the third, the reverse of the usual RRGGBB order:
    // 255 is pure red, and 255 * 65536 = 16711680 is pure blue.
    QTest::newRow("red") << u"255"_s << FontColour(QColor(255, 0, 0)) << u"255"_s;
    QTest::newRow("blue") << u"16711680"_s << FontColour(QColor(0, 0, 255)) << u"16711680"_s;
    // 1122867 is 0x112233, read from the low end as red 0x33, green 0x22 and blue 0x11. Three
    // different bytes would expose a swapped order.
    QTest::newRow("mixed") << u"1122867"_s << FontColour(QColor(0x33, 0x22, 0x11)) << u"1122867"_s;
    // Zero is a real colour, black, and must not be taken for a missing value.
    QTest::newRow("black") << u"0"_s << FontColour(QColor(0, 0, 0)) << u"0"_s;
    // The negative numbers from here on load as palette roles, so the colour follows the widget's
    // palette instead of being fixed.
    QTest::newRow("window text") << u"-2147483640"_s << FontColour(QPalette::Text) << u"-2147483640"_s;
    QTest::newRow("grey text") << u"-2147483631"_s << FontColour(QPalette::PlaceholderText)
                               << u"-2147483631"_s;
    QTest::newRow("tooltip background")
        << u"-2147483624"_s << FontColour(QPalette::ToolTipBase) << u"-2147483624"_s;
    QTest::newRow("button face") << u"-2147483633"_s << FontColour(QPalette::Button) << u"-2147483633"_s;
    QTest::newRow("button shadow") << u"-2147483632"_s << FontColour(QPalette::Dark) << u"-2147483632"_s;
    // A system colour with no matching role loads as Text and is saved under the number for Text,
    // so the number read is not preserved.
    QTest::newRow("system colour without a role")
        << u"-2147483647"_s << FontColour(QPalette::Text) << u"-2147483640"_s;
    // 536870912 is 0x20000000, a bit above the 24 that hold red, green and blue, so the value is
    // refused rather than masked.
    QTest::newRow("beyond red, green and blue")
        << u"536870912"_s << FontColour(QPalette::Text) << u"-2147483640"_s;
}

void tst_FontSettings::colourNumbers()
{
    QFETCH(QString, number);
    QFETCH(FontColour, colour);
    store(u"fk_color"_s, number);

    const FontPreference preference = LoadFontSettings(u"fk_"_s);
    QCOMPARE(preference.colour, colour);

    SaveFontSettings(u"fk_"_s, preference);
    QTEST(stored(u"fk_color"_s), "writtenBack");
}

void tst_FontSettings::charsetIsWrittenBackAsRead_data()
{
    QTest::addColumn<QString>("charset");
    QTest::addColumn<QString>("writtenBack");

    QTest::newRow("western") << u"0"_s << u"0"_s;
    QTest::newRow("eastern european") << u"238"_s << u"238"_s;
    // 460 is 256 + 204, so keeping the low byte leaves 204.
    QTest::newRow("only its low byte") << u"460"_s << u"204"_s;
}

void tst_FontSettings::charsetIsWrittenBackAsRead()
{
    QFETCH(QString, charset);
    store(u"fk_charset"_s, charset);

    SaveFontSettings(u"fk_"_s, LoadFontSettings(u"fk_"_s));

    QTEST(stored(u"fk_charset"_s), "writtenBack");
}

void tst_FontSettings::prefixesKeepTheirOwnFont()
{
    // Loaded first so that the charset, which this test leaves alone, has a valid value when
    // saved.
    FontPreference viewer = LoadFontSettings(u"fv_"_s);
    viewer.font = QFont(u"DejaVu Sans"_s, 14);
    viewer.font.setBold(true);
    viewer.colour = FontColour(QColor(0, 128, 0));
    SaveFontSettings(u"fv_"_s, viewer);

    // Nothing was written under fk_, so the editor must still get the defaults and nothing from
    // fv_.
    const FontPreference editor = LoadFontSettings(u"fk_"_s);
    QCOMPARE(editor.font.family(), u"Courier New"_s);
    QCOMPARE(editor.font.pointSize(), 9);
    QCOMPARE(editor.colour, FontColour());

    const FontPreference viewerAgain = LoadFontSettings(u"fv_"_s);
    QCOMPARE(viewerAgain.font.family(), u"DejaVu Sans"_s);
    QCOMPARE(viewerAgain.font.pointSize(), 14);
    QVERIFY(viewerAgain.font.bold());
    QCOMPARE(viewerAgain.colour, FontColour(QColor(0, 128, 0)));
    // Green is the second byte: 128 * 256 = 32768.
    QCOMPARE(stored(u"fv_color"_s), u"32768"_s);
}

void tst_FontSettings::appliedPreferenceShowsFontAndColour()
{
    QPlainTextEdit edit;
    FontPreference preference = LoadFontSettings(u"fk_"_s);
    preference.colour = FontColour(QColor(200, 0, 0));

    applyFontPreference(edit, preference);

    QCOMPARE(edit.font().family(), u"Courier New"_s);
    QCOMPARE(edit.font().pointSize(), 9);
    // Both roles are set, because widgets differ in which of the two they draw their text with.
    QCOMPARE(edit.palette().color(QPalette::Text), QColor(200, 0, 0));
    QCOMPARE(edit.palette().color(QPalette::WindowText), QColor(200, 0, 0));

    preference.colour = FontColour(QPalette::Highlight);
    applyFontPreference(edit, preference);
    // A role is looked up in the widget's own palette, and applying it must replace the fixed red
    // left by the first call.
    QCOMPARE(edit.palette().color(QPalette::Text), edit.palette().color(QPalette::Highlight));
}

void tst_FontSettings::rowHeight_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<int>("dotsPerInch");
    QTest::addColumn<int>("height");

    // The expected heights are the font's pixel size plus 8. Points become pixels as points * dpi
    // / 72, so 9 points at 96 dpi are 12 pixels and give 20.
    QTest::newRow("9 points at 96 dpi") << QFont(u"Courier New"_s, 9) << 96 << 20;
    QTest::newRow("12 points at 96 dpi") << QFont(u"Courier New"_s, 12) << 96 << 24;
    // 10 * 96 / 72 is 13.33, which rounds to 13 and gives 21.
    QTest::newRow("10 points at 96 dpi, rounded") << QFont(u"Courier New"_s, 10) << 96 << 21;
    // The same 9 points are 18 pixels at 144 dpi, hence 26.
    QTest::newRow("9 points at 144 dpi") << QFont(u"Courier New"_s, 9) << 144 << 26;
    QFont pixels(u"Courier New"_s);
    // A font sized in pixels has no point size (pointSize() returns -1), so its 30 pixels must be
    // used directly and the dpi plays no part: 30 + 8 = 38.
    pixels.setPixelSize(30);
    QTest::newRow("30 pixels") << pixels << 96 << 38;
}

void tst_FontSettings::rowHeight()
{
    QFETCH(QFont, font);
    QFETCH(int, dotsPerInch);
    QTEST(rowHeightForFont(font, dotsPerInch), "height");
}

QTEST_MAIN(tst_FontSettings)

#include "tst_fontsettings.moc"
