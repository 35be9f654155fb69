/*
 * Keeps test results as table rows and shows them sorted, filtered and, on request, graded again
 * against a given test. Loaded records become rows found by file path, while records that failed
 * to load go to a separate list. m_rowOfPath and m_rowsOfTest repeat what m_rows holds, so a
 * change of rows has to update all three. JournalFilter sits on top and reads the prepared sort
 * keys straight from the model, without going through data().
 */
#include "JournalModel.h"

#include "Cp1251.h"
#include "Grading.h"

#include <QBrush>
#include <QColor>
#include <QFileInfo>
#include <QTextDocument>
#include <QThreadPool>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Day first, as a Russian reader writes a date, whatever the machine's language.
const QString DateFormat = u"dd.MM.yyyy HH:mm"_s;

QString headerText(int column)
{
    switch (column) {
    case JournalModel::StudentColumn:
        return u"Тестируемый"_s;
    case JournalModel::TestColumn:
        return u"Тест"_s;
    case JournalModel::DateColumn:
        return u"Дата"_s;
    case JournalModel::QuestionsColumn:
        return u"Вопросов"_s;
    case JournalModel::RightColumn:
        return u"Правильных"_s;
    case JournalModel::WrongColumn:
        return u"Неправильных"_s;
    case JournalModel::ScoreColumn:
        return u"Баллы"_s;
    case JournalModel::MaxScoreColumn:
        return u"Максимум"_s;
    case JournalModel::CoefficientColumn:
        return u"Коэффициент"_s;
    case JournalModel::GradeColumn:
        return u"Оценка"_s;
    case JournalModel::MatchColumn:
        return u"Сверка с тестом"_s;
    case JournalModel::RegradedScoreColumn:
        return u"Баллы по тесту"_s;
    case JournalModel::RegradedGradeColumn:
        return u"Оценка по тесту"_s;
    case JournalModel::DifferencesColumn:
        return u"Отличия от теста"_s;
    case JournalModel::FileColumn:
        return u"Файл"_s;
    }
    return {};
}

// Names sort as a Russian reader expects without a collator, which is far too slow for sorting
// thousands of rows as they arrive: case is ignored and Ё goes with Е.
QString sortKey(const QString &text)
{
    // Folding the case first turns Ё into ё, so one replacement serves both: "Ёлкин" becomes
    // "елкин". JournalFilter::setText passes its text through here as well, so that search and
    // rows compare alike.
    QString key = text.toCaseFolded();
    key.replace(u'ё', u'е');
    return key;
}

// Relies on the order of the column enum: whatever stands between QuestionsColumn and GradeColumn
// is taken for a number.
bool isNumberColumn(int column)
{
    return (column >= JournalModel::QuestionsColumn && column <= JournalModel::GradeColumn)
        || column == JournalModel::RegradedScoreColumn || column == JournalModel::RegradedGradeColumn;
}

} // namespace

// The keys are made from student, test and fileName, so these members must be declared before the
// keys: members are initialized in the order of declaration. Decoding and folding happen once
// here, not at each comparison.
JournalModel::Row::Row(const ResultRecord &from)
    : record(from),
      student(fromCp1251(from.studName)),
      test(fromCp1251(from.testName)),
      fileName(QFileInfo(from.filePath).fileName()),
      studentKey(sortKey(student)),
      testKey(sortKey(test)),
      fileKey(sortKey(fileName))
{
}

int JournalModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int JournalModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant JournalModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    const ResultRecord &record = row.record;
    const ResultFigures &figures = record.figures;
    // A row that was not graded again has no outcome and counts as neither matching nor differing.
    // A true value also means that row.outcome may be dereferenced below.
    const bool mismatch = row.outcome && !row.outcome->matches();

    if (role == MismatchRole)
        return mismatch;
    if (role == Qt::TextAlignmentRole)
        return isNumberColumn(index.column()) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (role == Qt::BackgroundRole)
        return mismatch ? QVariant(QBrush(QColor(0xff, 0xe4, 0xe1))) : QVariant();
    if (role == Qt::ForegroundRole)
        return mismatch && index.column() >= MatchColumn && index.column() <= DifferencesColumn
            ? QVariant(QBrush(QColor(0xb0, 0, 0)))
            : QVariant();
    if (role == Qt::ToolTipRole) {
        // The whole text, for a cell too narrow to show it; a tip reads markup from a text that looks
        // like it, so these are shown as they are.
        if (index.column() == StudentColumn)
            return Qt::convertFromPlainText(row.student);
        if (index.column() == TestColumn)
            return Qt::convertFromPlainText(row.test);
        if (index.column() == FileColumn)
            return Qt::convertFromPlainText(record.filePath);
        if (index.column() == DifferencesColumn && mismatch)
            return Qt::convertFromPlainText(row.outcome->differences.join(u'\n'));
        return {};
    }
    if (role != Qt::DisplayRole && role != SortRole)
        return {};

    // Sorting takes raw values where display takes text: as numbers 9 comes before 10, as strings
    // "10" would come before "9". The date needs this too, since its text starts with the day.
    const bool sorting = role == SortRole;
    const auto number
        = [sorting](qint64 value) { return sorting ? QVariant(value) : QVariant(QString::number(value)); };
    switch (index.column()) {
    case StudentColumn:
        return sorting ? row.studentKey : row.student;
    case TestColumn:
        return sorting ? row.testKey : row.test;
    case DateColumn:
        return sorting ? QVariant(record.fileDate) : QVariant(record.fileDate.toString(DateFormat));
    case QuestionsColumn:
        return number(figures.questions);
    case RightColumn:
        return number(figures.correct);
    case WrongColumn:
        return number(figures.wrong());
    case ScoreColumn:
        return number(figures.score);
    case MaxScoreColumn:
        return number(figures.maxScore);
    case CoefficientColumn:
        return sorting ? QVariant(double(figures.coefficient()))
                       : QVariant(coefficientText(figures.coefficient()));
    case GradeColumn:
        return number(figures.grade());
    case MatchColumn:
        // Without an outcome the regrading cells stay empty, so that they don't read as a score of
        // 0.
        if (!row.outcome)
            return QString();
        return (mismatch ? MismatchMark : MatchMark).toString();
    case RegradedScoreColumn:
        return row.outcome ? number(row.outcome->figures.score) : QVariant(QString());
    case RegradedGradeColumn:
        return row.outcome ? number(row.outcome->figures.grade()) : QVariant(QString());
    case DifferencesColumn:
        return row.outcome ? row.outcome->differences.join(u"; "_s) : QString();
    case FileColumn:
        return sorting ? row.fileKey : row.fileName;
    }
    return {};
}

QVariant JournalModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return headerText(section);
}

// Takes new files and files read again alike. A path that already has a row gets it replaced in
// place, others are appended in one insertion, and a record that did not load moves its path from
// the rows to the failures. The signals about failures and test names wait until the rows are
// settled.
void JournalModel::addRecords(const QList<ResultRecord> &records)
{
    QSet<QString> paths;
    paths.reserve(records.size());
    QStringList failedRows;
    for (const ResultRecord &record : records) {
        paths.insert(record.filePath);
        if (!record.loaded() && m_rowOfPath.contains(record.filePath))
            failedRows.append(record.filePath);
    }
    // Goes before the main loop, because removing rows shifts the positions that the loop looks up
    // in m_rowOfPath.
    if (!failedRows.isEmpty())
        removeFiles(failedRows);
    // Old failures of these paths go first, so that a file failing again is listed with its new
    // reason only, and one that now loads is no longer listed.
    bool failuresTouched = removeFailures(paths);
    bool namesChanged = false;
    QList<Row> appended;
    for (const ResultRecord &record : records) {
        if (!record.loaded()) {
            m_failures.append({ record.filePath, record.failure });
            failuresTouched = true;
            continue;
        }
        Row row(record);
        regradeRow(row);
        // The new name is counted before the old one is discounted. For the only result of a test,
        // read again under the same name, the count goes 1, 2, 1 and no change is reported; the
        // other way round it would touch 0 and announce a change twice.
        namesChanged |= countTest(record.testName, 1);
        const auto existing = m_rowOfPath.constFind(record.filePath);
        if (existing != m_rowOfPath.cend()) {
            namesChanged |= countTest(m_rows.at(*existing).record.testName, -1);
            m_rows[*existing] = std::move(row);
            Q_EMIT dataChanged(index(*existing, 0), index(*existing, ColumnCount - 1));
        } else {
            appended.append(std::move(row));
        }
    }
    if (!appended.isEmpty()) {
        const int first = int(m_rows.size());
        // The view must hear of the range before m_rows grows. Three rows added to a table of 10
        // are announced as 10 to 12.
        beginInsertRows({}, first, first + int(appended.size()) - 1);
        for (Row &row : appended) {
            // The size before the append is the position the row is about to take.
            m_rowOfPath.insert(row.record.filePath, int(m_rows.size()));
            m_rows.append(std::move(row));
        }
        endInsertRows();
    }
    if (failuresTouched)
        Q_EMIT failuresChanged();
    if (namesChanged)
        Q_EMIT testNamesChanged();
}

// Paths without a row are passed over, though a failure noted for them is still dropped.
void JournalModel::removeFiles(const QStringList &paths)
{
    const bool failuresTouched = removeFailures(QSet<QString>(paths.cbegin(), paths.cend()));
    bool namesChanged = false;
    QList<int> rows;
    for (const QString &path : paths) {
        const auto found = m_rowOfPath.constFind(path);
        if (found == m_rowOfPath.cend())
            continue;
        namesChanged |= countTest(m_rows.at(*found).record.testName, -1);
        rows.append(*found);
        // Erasing at once makes a path given twice count once. The rows themselves stay until the
        // loop ends, so the positions gathered remain valid.
        m_rowOfPath.erase(found);
    }
    if (!rows.isEmpty())
        removeRowsAt(std::move(rows));
    if (failuresTouched)
        Q_EMIT failuresChanged();
    if (namesChanged)
        Q_EMIT testNamesChanged();
}

// The test to grade against is kept, so records added afterwards are still graded against it.
void JournalModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_rowOfPath.clear();
    m_rowsOfTest.clear();
    const bool hadFailures = !m_failures.isEmpty();
    m_failures.clear();
    endResetModel();
    if (hadFailures)
        Q_EMIT failuresChanged();
    Q_EMIT testNamesChanged();
}

// Expects at least one row, without duplicates, whose paths have already left m_rowOfPath;
// reindexing corrects the positions of those that remain.
void JournalModel::removeRowsAt(QList<int> rows)
{
    // More separate removals than this cost a view more than taking the whole table again.
    constexpr qsizetype MostRemovals = 16;
    // From the bottom up, so that removing one range does not shift those still to be removed.
    // Rows 3, 7 and 4 sort to 7, 4, 3 and give the ranges (7, 7) and (4, 3).
    std::sort(rows.begin(), rows.end(), std::greater<>());
    QList<std::pair<int, int>> ranges; // last and first row, from the bottom up
    for (int row : std::as_const(rows)) {
        if (!ranges.isEmpty() && ranges.last().second == row + 1)
            ranges.last().second = row;
        else
            ranges.append({ row, row });
    }
    if (ranges.size() > MostRemovals) {
        beginResetModel();
        // One pass over the table: removing row after row would move its tail each time.
        QList<bool> gone(m_rows.size(), false);
        for (int row : std::as_const(rows))
            gone[row] = true;
        QList<Row> removed;
        removed.reserve(rows.size());
        qsizetype kept = 0;
        // Kept rows slide down over the gaps in their order. With rows 1 and 3 of five gone, row 0
        // stays, 2 moves to 1, 4 moves to 2, and `kept` ends at 3. The comparison spares a row
        // that is already in place from being moved onto itself.
        for (qsizetype row = 0; row < m_rows.size(); ++row) {
            if (gone.at(row))
                removed.append(std::move(m_rows[row]));
            else if (kept++ != row)
                m_rows[kept - 1] = std::move(m_rows[row]);
        }
        // What lies beyond `kept` has been moved from and holds nothing of use.
        m_rows.erase(m_rows.begin() + kept, m_rows.end());
        // Freeing thousands of results takes longer than the window may stand still.
        QThreadPool::globalInstance()->start([freed = std::move(removed)] {});
        // The last of the descending list is the topmost removed row; the rows above it keep their
        // positions.
        reindexFrom(rows.last());
        endResetModel();
        return;
    }
    for (const auto &[last, first] : std::as_const(ranges)) {
        beginRemoveRows({}, first, last);
        m_rows.remove(first, last - first + 1);
        endRemoveRows();
    }
    reindexFrom(rows.last());
}

// The names come back as the raw bytes that records carry, fit for recordsOfTest, and are decoded
// only to be compared.
QList<QByteArray> JournalModel::testNames() const
{
    QList<QByteArray> sorted = m_rowsOfTest.keys();
    std::sort(sorted.begin(), sorted.end(), [](const QByteArray &a, const QByteArray &b) {
        return fromCp1251(a).localeAwareCompare(fromCp1251(b)) < 0;
    });
    return sorted;
}

QList<ResultRecord> JournalModel::recordsOfTest(const QByteArray &testName) const
{
    QList<ResultRecord> records;
    records.reserve(m_rowsOfTest.value(testName));
    for (const Row &row : m_rows) {
        if (row.record.testName == testName)
            records.append(row.record);
    }
    return records;
}

// Returns true only when the test appears or disappears: a change of 1 from 0 rows, or of -1 from
// 1 row. From 2 rows to 1 the list of names stays the same.
bool JournalModel::countTest(const QByteArray &testName, int change)
{
    int &rows = m_rowsOfTest[testName];
    const bool wasThere = rows > 0;
    rows += change;
    if (rows > 0)
        return !wasThere;
    // The lookup above creates an entry where there was none, and testNames() lists every key, so
    // an entry at zero must not stay. `rows` refers into the hash and is not used after this.
    m_rowsOfTest.remove(testName);
    return wasThere;
}

// Returns how many rows were graded, which are those of the same test name. The test is remembered
// for rows that arrive later.
int JournalModel::regradeAgainst(const ResultRecord &test)
{
    m_regradeTest = test;
    int graded = 0;
    for (Row &row : m_rows) {
        // regradeRow leaves a row of another test untouched, so an outcome from the test before
        // would otherwise remain.
        row.outcome.reset();
        regradeRow(row);
        if (row.outcome)
            ++graded;
    }
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
    return graded;
}

JournalModel::RegradeTally JournalModel::regradeTally() const
{
    RegradeTally tally;
    for (const Row &row : m_rows) {
        if (row.outcome) {
            ++tally.graded;
            tally.differing += row.outcome->matches() ? 0 : 1;
        }
    }
    return tally;
}

void JournalModel::regradeRow(Row &row) const
{
    if (m_regradeTest && row.record.testName == m_regradeTest->testName)
        row.outcome = regrade(row.record, *m_regradeTest);
}

bool JournalModel::removeFailures(const QSet<QString> &paths)
{
    return m_failures.removeIf([&](const Failure &failure) { return paths.contains(failure.filePath); }) > 0;
}

// Points into the row, so the text is not copied for a comparison; the pointer must not be kept
// past a change of the rows. Null means that the column has no text key.
const QString *JournalModel::sortText(int row, int column) const
{
    const Row &shown = m_rows.at(row);
    switch (column) {
    case StudentColumn:
        return &shown.studentKey;
    case TestColumn:
        return &shown.testKey;
    case FileColumn:
        return &shown.fileKey;
    }
    return nullptr;
}

// `foldedText` must have gone through sortKey, as the keys have: a capital letter or ё in it would
// find nothing.
bool JournalModel::rowHolds(int row, const QString &foldedText) const
{
    const Row &shown = m_rows.at(row);
    return shown.studentKey.contains(foldedText) || shown.testKey.contains(foldedText)
        || shown.fileKey.contains(foldedText);
}

// Enough after a removal, since rows before `first` have not moved.
void JournalModel::reindexFrom(int first)
{
    for (int row = first; row < m_rows.size(); ++row)
        m_rowOfPath[m_rows.at(row).record.filePath] = row;
}

JournalFilter::JournalFilter(QObject *parent) : QSortFilterProxyModel(parent)
{
    setSortRole(JournalModel::SortRole);
}

// No value lets the results of all tests through; a name, even an empty one, is matched exactly.
void JournalFilter::setTestName(const std::optional<QByteArray> &testName)
{
    m_testName = testName;
    invalidateFilter();
}

void JournalFilter::setText(const QString &text)
{
    m_text = sortKey(text.trimmed());
    invalidateFilter();
}

void JournalFilter::setRegradingShown(bool shown)
{
    if (shown == m_regradingShown)
        return;
    m_regradingShown = shown;
    invalidateColumnsFilter();
}

// Where a source column stands among the shown ones, or -1 if it is hidden. Only shown columns
// before it are counted, so those after the regrading columns move left while these are hidden.
int JournalFilter::columnOf(int sourceColumn) const
{
    if (!filterAcceptsColumn(sourceColumn, {}))
        return -1;
    int column = 0;
    for (int before = 0; before < sourceColumn; ++before)
        column += filterAcceptsColumn(before, {}) ? 1 : 0;
    return column;
}

QVariant JournalFilter::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Numbers the rows as they stand on the screen, from 1 down, whatever the sorting and
    // filtering. The base class would ask the source for the number of the row behind each.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return QString::number(section + 1);
    return QSortFilterProxyModel::headerData(section, orientation, role);
}

bool JournalFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const auto *journal = qobject_cast<const JournalModel *>(sourceModel());
    if (!journal || sourceParent.isValid())
        return true;
    // The test is compared first, as raw bytes, which spares rows of other tests the search
    // through three texts.
    if (m_testName && journal->record(sourceRow).testName != *m_testName)
        return false;
    if (m_text.isEmpty())
        return true;
    return journal->rowHolds(sourceRow, m_text);
}

bool JournalFilter::filterAcceptsColumn(int sourceColumn, const QModelIndex &sourceParent) const
{
    // Hides the columns from MatchColumn to DifferencesColumn until regrading is shown, so their
    // order in the enum matters here.
    return m_regradingShown || sourceParent.isValid() || sourceColumn < JournalModel::MatchColumn
        || sourceColumn > JournalModel::DifferencesColumn;
}

// Text columns compare their ready keys directly, which saves wrapping two strings in QVariant at
// every step of a sort. Numbers and dates get null from sortText and go to the base class, which
// compares them by SortRole, set in the constructor.
bool JournalFilter::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const auto *journal = qobject_cast<const JournalModel *>(sourceModel());
    const QString *leftText = journal ? journal->sortText(left.row(), left.column()) : nullptr;
    const QString *rightText = journal ? journal->sortText(right.row(), right.column()) : nullptr;
    if (leftText && rightText)
        return *leftText < *rightText;
    return QSortFilterProxyModel::lessThan(left, right);
}
