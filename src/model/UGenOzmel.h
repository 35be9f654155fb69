#pragma once

#include "BmpPicture.h"
#include "FileFailure.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QIODevice;

// What a storage operation of a test reports; ResultMessages, indexed by the code, gives the text
// shown to the user.
enum TResultCode : int { rcOk = 0, rcNoFile, rcFileExists, rcWriteError, rcLoadError, rcBadFormat };

inline constexpr std::array<QStringView, 6> ResultMessages = {
    u"Операция успешно завершена",
    u"Файл не существует",
    u"Файл уже существует",
    u"Не могу записать тест",
    u"Не могу загрузить тест",
    u"Несовместимая версия формата файла или файл повреждён",
};

// The first string of every test file and stream.
inline constexpr QByteArrayView FileSignature = "ozm 1.0         ";

// Raised when a test file cannot be created or opened at all, or a stream does not take a test;
// what() is UTF-8, in English, for logs.
class TestFileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    // "Cannot create file PATH" or "Cannot open file PATH", told to a person in Russian with the
    // system's reason.
    TestFileError(FileAction action, const QString &path, const QString &systemReason);

    // What a person is told: the Russian message when the error names its file, else what().
    QString message() const;

private:
    QString m_message;
};

// The totals of a test or a result, summed question by question in signed 32 bits that wrap
// around, as stored results were graded. A question is answered when its chosen variant exists and
// right when that variant carries the question's best points.
struct ScoreTotals
{
    qint32 questions = 0;
    qint32 answered = 0;
    qint32 correct = 0;
    qint32 score = 0;
    qint32 maxScore = 0;

    // Counts one question from its best points and, when it is answered, the chosen variant's.
    void add(qint32 maxPoints, std::optional<qint32> chosenPoints);
};

// Whether a question with these best points is answered right by a choice with these points.
inline bool isRightAnswer(qint32 maxPoints, std::optional<qint32> chosenPoints)
{
    return chosenPoints == maxPoints;
}

// One question: its text, answer variants with their points, the chosen variant and a picture.
// Texts are bytes in code page 1251. A variant index outside 0 .. AnswerCount() - 1 given to a
// variant operation raises std::out_of_range.
class TQuest
{
public:
    void SetText(const QByteArray &text) { m_text = text; }
    const QByteArray &Text() const { return m_text; }

    int AnswerCount() const { return int(m_answers.size()); }
    QByteArray GetAnswer(int index) const;
    void SetAnswer(int index, const QByteArray &text);
    int AddAnswer(const QByteArray &text, qint32 points);
    // Room for this many variants, for a caller that knows how many it adds.
    void reserveAnswers(int count);
    void DeleteAnswer(int index);
    void ExchangeAnswers(int first, int second);

    qint32 GetPoints(int index) const;
    void SetPoints(int index, qint32 points);
    // The best points of any variant, never below 0.
    qint32 MaxPoints() const;

    // -1 means not answered. The setters ignore a value outside -1 .. AnswerCount() - 1.
    // DeleteAnswer and ExchangeAnswers leave both indices as they are (TozmTest::Shuffle moves the
    // chosen index along with its variant); a chosen index that no longer names a variant counts as
    // not answered.
    qint32 Chosen() const { return m_chosen; }
    void SetChosen(qint32 index);
    qint32 SpareIndex() const { return m_spareIndex; }
    void SetSpareIndex(qint32 index);

    // Points of the chosen variant, when the chosen index names one.
    std::optional<qint32> chosenPoints() const;

    BmpPicture &Picture() { return m_picture; }
    const BmpPicture &Picture() const { return m_picture; }

    void Assign(const TQuest &other);

private:
    void checkIndex(int index) const;
    bool isVariantIndex(qint32 index) const { return index >= -1 && index < AnswerCount(); }

    QByteArray m_text;
    QList<QByteArray> m_answers;
    QList<qint32> m_points;
    qint32 m_chosen = -1;
    qint32 m_spareIndex = 0;
    BmpPicture m_picture;
};

// A test, or a result when StudName is filled and the questions carry their chosen variants.
// The test owns its questions; a reference from GetQuest stays valid until that question is deleted.
// A question index out of range raises std::out_of_range.
class TozmTest
{
public:
    TozmTest() = default;
    TozmTest(const TozmTest &) = delete;
    TozmTest &operator=(const TozmTest &) = delete;

    int AddQuest();
    int QuestCount() const { return int(m_quests.size()); }
    TQuest &GetQuest(int index);
    const TQuest &GetQuest(int index) const;
    void DeleteQuest(int index);
    void ExchangeQuests(int first, int second);

    void Clear();
    void Assign(const TozmTest &other);
    // Every question unanswered, as a test is handed out for a new run.
    void clearChosen();

    const QByteArray &TestName() const { return m_testName; }
    void setTestName(const QByteArray &name) { m_testName = name; }
    const QByteArray &StudName() const { return m_studName; }
    void setStudName(const QByteArray &name) { m_studName = name; }
    const QString &FileName() const { return m_fileName; }
    void setFileName(const QString &path) { m_fileName = path; }

    // The totals over the questions, summed in signed 32 bits as stored results expect.
    ScoreTotals totals() const;
    qint32 MaxScore() const;
    qint32 Score() const;
    qint32 AnsweredCount() const;
    qint32 CorrectCount() const;

    // Reorders the questions, then the variants of each question, by exchanging pairs drawn from the
    // program's generator; a chosen variant stays chosen, its index following it to its new place.
    void Shuffle();

    // The file form, for test and result files. Saving replaces the file only once everything has
    // been written; a file that cannot be created or opened raises TestFileError.
    TResultCode SaveToFile(const QString &path);
    TResultCode LoadFromFile(const QString &path);
    // The system's reason for the last SaveToFile that gave rcWriteError; empty when it gave none.
    const QString &saveFailureReason() const { return m_saveFailureReason; }

    // The stream form, carried on the wire, at the device's current position. Saving raises
    // TestFileError when the device does not take the bytes; loading reads a sequential device
    // (a pipe, a socket) to its end.
    void SaveToStream(QIODevice &stream) const;
    TResultCode LoadFromStream(QIODevice &stream);

private:
    void checkIndex(int index) const;

    std::vector<std::unique_ptr<TQuest>> m_quests;
    QByteArray m_testName;
    QByteArray m_studName;
    QString m_fileName;
    QString m_saveFailureReason;
};
