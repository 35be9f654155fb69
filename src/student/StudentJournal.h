#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

class TozmTest;

// What the student program keeps on disk while a test is under way, so that neither a dropped
// connection nor a restart loses an answer: where to deliver, who answered, the test with its
// answers and the time that is left.
struct JournalRecord
{
    enum class Stage : quint8 {
        Answering = 1, // the student is still answering
        Delivering = 2, // the answers are final and wait for the teacher's computer to take them
    };

    QString server;
    quint16 port = 0;
    QByteArray name; // code page 1251, as sent
    Stage stage = Stage::Answering;
    quint16 totalSeconds = 0; // 0: no limit
    quint16 secondsLeft = 0;
    QByteArray test; // the test with the answers given so far, in its stream form
    // Tells the test apart from another one the teacher's computer may send: a digest of the test
    // as it came. Empty when not known.
    QByteArray testDigest;
    // Names the delivery of these answers to the teacher's computer, the same on every resend.
    // Empty in a journal written before deliveries were named.
    QByteArray deliveryId;

    // The test read from its stream form; nothing when it does not read or has no questions.
    std::unique_ptr<TozmTest> readTest() const;
};

// One journal file, replaced as a whole on every write, so a crash leaves either the previous
// record or the new one, never a mixture. A checksum over its content closes it, so that a journal
// altered on the disk is never taken up with the altered values.
class StudentJournal
{
public:
    explicit StudentJournal(const QString &path);

    // "journal.dat" in the student program's own data folder.
    static QString defaultPath();

    const QString &path() const { return m_path; }

    // False when the record could not be written; the previous one then stays.
    bool write(const JournalRecord &record) const;
    // Nothing when there is no journal or it cannot be read. A journal that is there but fails its
    // check is moved aside, to the path given in `keptAside`, so the answers in it can still be
    // collected by hand.
    std::optional<JournalRecord> read(QString *keptAside = nullptr) const;
    void remove() const;

private:
    static std::optional<JournalRecord> parse(const QByteArray &bytes);

    QString m_path;
};
