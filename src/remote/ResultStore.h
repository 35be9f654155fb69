#pragma once

#include "UGenOzmel.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <functional>

// What became of one returned result.
struct StoredResult
{
    TResultCode readCode = rcOk; // of reading the result from its frame
    TResultCode writeCode = rcOk; // of writing the result file
    QString error; // the error raised instead when the result file could not be created
    QString reason; // the system's reason when the result file could not be written
    QByteArray testName; // of the test the result answers, as it came in the result
    QByteArray sentName; // the student's name inside the result, which the accepted name replaced
    QString path; // the result file
    // Where the result went when it could not be written to its file; empty when the copy failed too.
    QString recoveryCopy;
    // Of a delivery: the accepted name with its delivery id, or with a digest of its bytes when it
    // has none; a repeat of it has the same key.
    QByteArray deliveryKey;
    // The delivery had been stored, or was being stored, before: nothing was written this time.
    bool repeated = false;

    bool written() const { return readCode == rcOk && writeCode == rcOk && error.isEmpty(); }
    // A copy exists, in its file or in the recovery folder.
    bool kept() const { return written() || !recoveryCopy.isEmpty(); }
};

// The sentence that tells the teacher where a result went that could not be written to its file.
QString recoveryNote(const StoredResult &stored);
// The message of a result that could not be written to its file: the system's reason, then where
// it went instead.
QString unwritableMessage(const StoredResult &stored);

// Reads and writes the results that students return, away from the window's thread, so that a
// large result never stalls the window. One result is stored after the other, so two results of
// one student never take the same file name.
class ResultStore : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(const StoredResult &)>;
    // Gives the path of a new result file for the name of the test the result answers; called on
    // the storing thread, just before the write.
    using FileNamer = std::function<QString(const QByteArray &testName)>;
    // Claims a delivery of this key for storing; false when it is a repeat. `named` says whether the
    // key holds the sender's delivery id rather than a digest of the bytes. Called on the storing
    // thread, after the results have been read.
    using Claim = std::function<bool(const QByteArray &deliveryKey, bool named)>;

    explicit ResultStore(QObject *parent = nullptr);
    // Waits for the results still being written, so none is lost; their `done` no longer runs.
    ~ResultStore() override;

    // Reads the results from an rmResults body, puts the accepted name into them and writes them to
    // the file that `fileName` gives; a result that cannot be written there goes to the recovery
    // folder. `done` then runs on this object's thread.
    void store(const QByteArray &acceptedName, const QByteArray &body, FileNamer fileName, Done done);
    // The same for a delivery that may come again when its taking did not reach the sender: its key
    // is worked out on the storing thread (a digest of a large result would stall the window), and
    // a delivery that `claim` refuses is not written again but comes back `repeated`.
    // `late`: it came after the sender's time limit had run out.
    void storeDelivery(const QByteArray &acceptedName, const QByteArray &body, bool late, Claim claim,
        FileNamer fileName, Done done);

    // The key of a delivery with this id, or without one, of these bytes.
    static QByteArray deliveryKey(
        const QByteArray &acceptedName, const QByteArray &deliveryId, const QByteArray &body);

private:
    void run(std::function<StoredResult()> work, Done done);

    QThreadPool m_pool;
};
