#pragma once

#include "Regrading.h"
#include "ResultRecord.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSortFilterProxyModel>

#include <optional>

// The journal's table: one row per result file that loaded, with the figures of the results
// summary and, once the results have been graded again against their test, the new figures beside
// them. Files that did not load are kept apart with their message.
class JournalModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        StudentColumn,
        TestColumn,
        DateColumn,
        QuestionsColumn,
        RightColumn,
        WrongColumn,
        ScoreColumn,
        MaxScoreColumn,
        CoefficientColumn,
        GradeColumn,
        MatchColumn,
        RegradedScoreColumn,
        RegradedGradeColumn,
        DifferencesColumn,
        FileColumn,
        ColumnCount
    };
    // Holds a value that sorts as the column should: numbers as numbers, dates as dates.
    static constexpr int SortRole = Qt::UserRole;
    // Holds true for a row that differs from its test.
    static constexpr int MismatchRole = Qt::UserRole + 1;

    struct Failure
    {
        QString filePath;
        QString message;
    };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // A record replaces the row or failure of the same file.
    void addRecords(const QList<ResultRecord> &records);
    // Rows that lie together go in one removal each; rows scattered through the table go in one
    // reset of the model, which views take in one step where thousands of removals would freeze them.
    void removeFiles(const QStringList &paths);
    // Every row and failure goes, as when the journal turns to other results; the re-grading stays.
    void clear();

    const ResultRecord &record(int row) const { return m_rows.at(row).record; }
    // The row of a file; -1 when it has none.
    int rowOf(const QString &filePath) const { return m_rowOfPath.value(filePath, -1); }
    const std::optional<RegradeOutcome> &outcome(int row) const { return m_rows.at(row).outcome; }
    const QList<Failure> &failures() const { return m_failures; }
    // The folded text a text column sorts by; nothing for the other columns.
    const QString *sortText(int row, int column) const;
    // Whether a row matches a search text: its student, test or file name holds the text, with
    // case ignored and Ё taken as Е, as the table sorts them.
    bool rowHolds(int row, const QString &foldedText) const;
    // The test names of the rows, sorted, each once.
    QList<QByteArray> testNames() const;
    // The loaded records of one test; the copies share their data with the table's.
    QList<ResultRecord> recordsOfTest(const QByteArray &testName) const;

    // Grades every row of the test's name (now and as they arrive) against the test; gives how
    // many rows were graded.
    int regradeAgainst(const ResultRecord &test);
    const std::optional<ResultRecord> &regradeTest() const { return m_regradeTest; }
    struct RegradeTally
    {
        int graded = 0;
        int differing = 0;
    };
    // How many rows are graded against the test now, and how many of them differ from it.
    RegradeTally regradeTally() const;

Q_SIGNALS:
    void failuresChanged();
    void testNamesChanged();

private:
    struct Row
    {
        explicit Row(const ResultRecord &from);

        ResultRecord record;
        std::optional<RegradeOutcome> outcome;
        // Decoded and folded once: the table sorts and filters by these on every change.
        QString student;
        QString test;
        QString fileName;
        QString studentKey;
        QString testKey;
        QString fileKey;
    };

    void regradeRow(Row &row) const;
    // Keeps the count of rows per test; true when a test name came or went.
    bool countTest(const QByteArray &testName, int change);
    // True when any failure was removed.
    bool removeFailures(const QSet<QString> &paths);
    // Takes the rows out of the table, in as few steps as the views can follow.
    void removeRowsAt(QList<int> rows);
    // The rows from `first` on have moved up: their files point to them again.
    void reindexFrom(int first);

    QList<Row> m_rows;
    QHash<QString, int> m_rowOfPath;
    QList<Failure> m_failures;
    QHash<QByteArray, int> m_rowsOfTest; // test name -> rows
    std::optional<ResultRecord> m_regradeTest;
};

// The journal's table as shown: sorted by any column, narrowed to one test and to rows whose
// student, test or file name holds a typed text. The re-grading columns are left out until the
// results have been graded again: a screen reader reads the table from here, not from the view.
class JournalFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit JournalFilter(QObject *parent = nullptr);

    // Nothing: every test.
    void setTestName(const std::optional<QByteArray> &testName);
    const std::optional<QByteArray> &testName() const { return m_testName; }
    void setText(const QString &text);
    void setRegradingShown(bool shown);
    // The column of the journal's column here; -1 while it is left out.
    int columnOf(int sourceColumn) const;

    // Rows are numbered as shown, not by the row of the journal they come from.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex &sourceParent) const override;
    // Texts compare without going through the model's values, many times faster.
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    std::optional<QByteArray> m_testName;
    QString m_text;
    bool m_regradingShown = false;
};
