#pragma once

#include <QString>

// Where the school results server is: the group [SchoolStore] of the program's settings, under
// libpq's own names. No password is ever kept: libpq takes it from ~/.pgpass, the file that
// PGPASSFILE names, or a service file.
struct SchoolServerSettings
{
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString sslMode = QStringLiteral("prefer");

    // Results go to the server only once it has an address.
    bool configured() const { return !host.isEmpty(); }

    // What is stored, with the defaults for what is missing or unusable.
    static SchoolServerSettings read();
    // False when the settings could not be written.
    bool write() const;

    friend bool operator==(const SchoolServerSettings &, const SchoolServerSettings &) = default;
};

// libpq's values of sslmode, from the least to the most careful.
inline constexpr const char16_t *SslModes[]
    = { u"disable", u"allow", u"prefer", u"require", u"verify-ca", u"verify-full" };
