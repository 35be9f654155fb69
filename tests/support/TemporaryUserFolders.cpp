/*
 * Moves the process's home, configuration and data folders into a temporary folder and back. The
 * initialiser list saves the old values before the constructor's body overwrites them, and the
 * destructor restores them before m_root is destroyed. These settings belong to the whole process,
 * so lifetimes of two such objects must nest.
 */
#include "TemporaryUserFolders.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

void restoreVariable(const char *name, const QByteArray &value)
{
    // Null means the variable was not set, which differs from set but empty: the first is removed
    // again, the second put back as empty.
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

} // namespace

TemporaryUserFolders::TemporaryUserFolders()
    : m_previousSettingsPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)),
      m_previousHome(qgetenv("HOME")),
      m_previousConfigHome(qgetenv("XDG_CONFIG_HOME")),
      m_previousDataHome(qgetenv("XDG_DATA_HOME"))
{
    // HOME decides the documents folder; XDG_CONFIG_HOME must follow it, or a user-dirs.dirs of the
    // real user would move the documents folder elsewhere.
    qputenv("HOME", QFile::encodeName(home()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home() + u"/.config"_s));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home() + u"/.local/share"_s));
    // QSettings works out its default folder once, so the changed variables alone might come too
    // late for it.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home() + u"/.config"_s);
}

TemporaryUserFolders::~TemporaryUserFolders()
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_previousSettingsPath);
    restoreVariable("HOME", m_previousHome);
    restoreVariable("XDG_CONFIG_HOME", m_previousConfigHome);
    restoreVariable("XDG_DATA_HOME", m_previousDataHome);
}

QString TemporaryUserFolders::documents() const
{
    return home() + u"/Documents"_s;
}

QString TemporaryUserFolders::settingsFile() const
{
    return home() + u"/.config/tez/ozmel.conf"_s;
}
