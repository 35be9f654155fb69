#include "Settings.h"

#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

const QString testsDirKey = u"Dir_Tests"_s;
const QString resultsDirKey = u"Dir_TstResults"_s;

QString inDocuments(const QString &relative)
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u'/' + relative;
}

} // namespace

Settings::Settings() : m_store(u"tez"_s, u"ozmel"_s) { }

QString Settings::testsDir() const
{
    return m_store.value(testsDirKey, defaultTestsDir()).toString();
}

QString Settings::resultsDir() const
{
    return m_store.value(resultsDirKey, defaultResultsDir()).toString();
}

void Settings::writeDirs(const QString &testsDir, const QString &resultsDir)
{
    m_store.setValue(testsDirKey, testsDir);
    m_store.setValue(resultsDirKey, resultsDir);
    m_store.sync();
}

QString Settings::defaultTestsDir()
{
    return inDocuments(u"Ozmel/Tests/"_s);
}

QString Settings::defaultResultsDir()
{
    return inDocuments(u"Ozmel/Results/"_s);
}
