#pragma once

#include <QSettings>
#include <QString>

// The student program's own settings, apart from the teacher's program: the teacher's computer
// last joined, kept by QSettings for the organisation "tez" and the application "ozmel-student".
class StudentSettings
{
public:
    StudentSettings();

    QString server() const;
    quint16 port() const;
    void writeServer(const QString &server, quint16 port);

private:
    QSettings m_store;
};
