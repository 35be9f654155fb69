/*
 * Keeps the user's settings as text in a QSettings store that each Settings object opens for
 * itself. Numbers are read through storedNumber, which puts a default in place of a missing or
 * malformed value, and the getters for the client count and the port then check the range. A write
 * sets its keys, syncs and only then reads the status. The application name is shared by the whole
 * process and read in the constructor, so useApplication() must run before the objects it is meant
 * for are created.
 */
#include "Settings.h"

#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// The key names are part of the stored format: after a renaming, values already saved would no
// longer be found and the defaults would apply.
const QString testsDirKey = u"Dir_Tests"_s;
const QString resultsDirKey = u"Dir_TstResults"_s;

QString inDocuments(const QString &relative)
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u'/' + relative;
}

const QString maxServedClientsKey = u"MaxServedClients"_s;
constexpr int DefaultMaxServedClients = 3;
constexpr int MostServedClients = 250;
const QString webPortKey = u"WebPort"_s;
constexpr int DefaultWebPort = 8080;

// Appended directly to a prefix, so "fk_" gives "fk_name" and "fk_charset".
const QString fontNameKey = u"name"_s;
const QString fontCharsetKey = u"charset"_s;
const QString fontColourKey = u"color"_s;
const QString fontSizeKey = u"size"_s;
const QString fontStyleKey = u"style"_s;

int storedNumber(const QSettings &store, const QString &key, int fallback)
{
    const QVariant value = store.value(key);
    // A missing key gives an invalid variant, and a registry number or a list is not a string
    // either; all of them take the fallback.
    if (value.typeId() != QMetaType::QString)
        return fallback;
    bool valid = false;
    // Conversion also fails for trailing characters and for numbers beyond 32 bits, so "12pt"
    // gives the fallback, not 12.
    const int number = value.toString().toInt(&valid);
    return valid ? number : fallback;
}

QString &settingsApplication()
{
    // Created on first use, so it is ready even for a Settings object built during static
    // initialisation. The reference lets useApplication() replace it.
    static QString name = u"ozmel"_s;
    return name;
}

} // namespace

Settings::Settings() : m_store(u"tez"_s, settingsApplication()) { }

void Settings::useApplication(const QString &name)
{
    settingsApplication() = name;
}

QString Settings::testsDir() const
{
    return m_store.value(testsDirKey, defaultTestsDir()).toString();
}

QString Settings::resultsDir() const
{
    return m_store.value(resultsDirKey, defaultResultsDir()).toString();
}

bool Settings::writeDirs(const QString &testsDir, const QString &resultsDir)
{
    m_store.setValue(testsDirKey, testsDir);
    m_store.setValue(resultsDirKey, resultsDir);
    // setValue() only changes the values in memory; a failure to write them shows in the status
    // after the sync.
    m_store.sync();
    return m_store.status() == QSettings::NoError;
}

int Settings::maxServedClients() const
{
    const int count = storedNumber(m_store, maxServedClientsKey, DefaultMaxServedClients);
    // A count out of range is not moved to the nearest limit: 0 and 251 both give 3.
    return count >= 1 && count <= MostServedClients ? count : DefaultMaxServedClients;
}

bool Settings::writeMaxServedClients(int count)
{
    // Stored as text because storedNumber refuses a value of any other type.
    m_store.setValue(maxServedClientsKey, QString::number(count));
    m_store.sync();
    return m_store.status() == QSettings::NoError;
}

quint16 Settings::webPort() const
{
    const int port = storedNumber(m_store, webPortKey, DefaultWebPort);
    // The range is checked before narrowing, since 70000 would otherwise wrap to port 4464.
    return quint16(port >= 1 && port <= 65535 ? port : DefaultWebPort);
}

bool Settings::writeWebPort(quint16 port)
{
    m_store.setValue(webPortKey, QString::number(port));
    m_store.sync();
    return m_store.status() == QSettings::NoError;
}

StoredFont Settings::font(const QString &prefix) const
{
    const StoredFont defaults;
    const QVariant name = m_store.value(prefix + fontNameKey);
    // Each value falls back separately, so one damaged number does not discard the rest of the
    // font.
    return {
        .name = name.typeId() == QMetaType::QString ? name.toString() : defaults.name,
        .charset = storedNumber(m_store, prefix + fontCharsetKey, defaults.charset),
        .colour = storedNumber(m_store, prefix + fontColourKey, defaults.colour),
        .size = storedNumber(m_store, prefix + fontSizeKey, defaults.size),
        .style = storedNumber(m_store, prefix + fontStyleKey, defaults.style),
    };
}

bool Settings::writeFont(const QString &prefix, const StoredFont &font)
{
    m_store.setValue(prefix + fontNameKey, font.name);
    // Keeps the low byte only: 460 is stored as 204, and -1 as 255.
    m_store.setValue(prefix + fontCharsetKey, QString::number(font.charset & 0xFF));
    m_store.setValue(prefix + fontColourKey, QString::number(font.colour));
    m_store.setValue(prefix + fontSizeKey, QString::number(font.size));
    m_store.setValue(prefix + fontStyleKey, QString::number(font.style));
    m_store.sync();
    return m_store.status() == QSettings::NoError;
}

QString Settings::defaultTestsDir()
{
    return inDocuments(u"Ozmel/Tests/"_s);
}

QString Settings::defaultResultsDir()
{
    return inDocuments(u"Ozmel/Results/"_s);
}
