/*
 * Builds the SQL that creates or upgrades the school server's tables, without running it. The
 * steps sit in a list indexed by version; upgradeFrom joins those still due and ends with the
 * statement that records the new version. adminScript writes out the same statements from version
 * 0, so tables made by hand match those the program makes.
 */
#include "SchoolSchema.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Index i takes version i to version i + 1. The view `ozmel_results` is the documented interface
// for other programs: its columns keep their names and meanings in later versions.
const QList<QStringList> &upgrades()
{
    // A new version needs one more entry here together with a higher CurrentVersion, since the
    // loop in upgradeFrom indexes this list up to that number. Servers do not repeat steps they
    // have taken, so a change to an old entry does not reach them.
    static const QList<QStringList> steps {
        {
            u"CREATE TABLE ozmel_schema_version (version integer NOT NULL)"_s,
            u"CREATE TABLE ozmel_deliveries (\n"
            "    delivery_key text PRIMARY KEY,\n"
            "    student text NOT NULL,\n"
            "    test text NOT NULL,\n"
            "    test_digest text NOT NULL,\n"
            "    computer text NOT NULL,\n"
            "    stored_at timestamptz NOT NULL,\n"
            "    questions integer NOT NULL,\n"
            "    correct integer NOT NULL,\n"
            "    score integer NOT NULL,\n"
            "    max_score integer NOT NULL,\n"
            "    grade integer NOT NULL,\n"
            "    late boolean,\n"
            "    file_name text NOT NULL,\n"
            "    result_file bytea NOT NULL,\n"
            "    received_at timestamptz NOT NULL DEFAULT now()\n"
            ")"_s,
            u"CREATE INDEX ozmel_deliveries_order ON ozmel_deliveries (stored_at, delivery_key)"_s,
            u"CREATE INDEX ozmel_deliveries_test ON ozmel_deliveries (test)"_s,
            u"CREATE INDEX ozmel_deliveries_student ON ozmel_deliveries (student)"_s,
            u"CREATE VIEW ozmel_results AS\n"
            "    SELECT student, test, score, max_score, grade, stored_at, computer, late\n"
            "    FROM ozmel_deliveries"_s,
        },
    };
    return steps;
}

} // namespace

// The statements hold no BEGIN or COMMIT: the caller wraps them in a transaction, so that the
// tables and the version row change together.
QStringList SchoolSchema::upgradeFrom(int version)
{
    QStringList statements;
    // A negative version counts as 0. With CurrentVersion 1, version 0 takes step 0 and version 1
    // takes none.
    for (int step = std::max(version, 0); step < CurrentVersion; ++step)
        statements += upgrades().at(step);
    // From version 0 the version table has just been created and is empty, so its row is inserted;
    // later upgrades change that row.
    statements.append(version <= 0
            ? u"INSERT INTO ozmel_schema_version (version) VALUES (%1)"_s.arg(CurrentVersion)
            : u"UPDATE ozmel_schema_version SET version = %1"_s.arg(CurrentVersion));
    return statements;
}

QString SchoolSchema::adminScript()
{
    QString script = u"-- The tables of Ozmel's school results server, version %1, for a new database.\n"
                     "BEGIN;\n"_s.arg(CurrentVersion);
    for (const QString &statement : upgradeFrom(0))
        script += statement + u";\n"_s;
    script += u"COMMIT;\n"
              "\n"
              "-- The rights of the teachers' role (here \"teachers\"): storing results and reading them.\n"
              "-- GRANT SELECT, INSERT ON ozmel_deliveries TO teachers;\n"
              "-- GRANT SELECT ON ozmel_schema_version, ozmel_results TO teachers;\n"
              "-- Programs that only read, such as the school's register, need SELECT on ozmel_results.\n"_s;
    return script;
}
