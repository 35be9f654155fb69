/*
 * Feeds the two tables of the import preview. The questions model keeps a share of the preview and
 * makes each text when a view asks for it, while the report model copies its rows out once in
 * setReport(). Both swap their whole content inside a model reset, which makes attached views drop
 * their old indexes. The header lists also fix the number of columns, so their order has to match
 * the column choice in text() and data().
 */
#include "BankImportPreviewModels.h"

#include "Cp1251.h"

using namespace Qt::StringLiterals;

namespace {

// Table rows are one line high, so "a\r\nb" becomes "a / b". A lone "\n" is left as it is.
QString oneLine(QString text)
{
    return text.replace(u"\r\n"_s, u" / "_s);
}

const QStringList takenHeaders { u"№"_s, u"Вопрос"_s, u"Вариантов"_s, u"Баллы"_s, u"Варианты"_s };
const QStringList reportHeaders { u"Что"_s, u"Где"_s, u"Почему"_s };

QVariant header(const QStringList &headers, int section, Qt::Orientation orientation, int role)
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= headers.size())
        return {};
    return headers.at(section);
}

} // namespace

void TakenQuestionsModel::setPreview(std::shared_ptr<const BankPreview> preview)
{
    beginResetModel();
    m_preview = std::move(preview);
    endResetModel();
}

int TakenQuestionsModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so a valid parent has no rows. Without a preview the count is 0, which
    // also keeps data() from reaching text() with a null m_preview.
    return parent.isValid() || !m_preview ? 0 : m_preview->test.QuestCount();
}

int TakenQuestionsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(takenHeaders.size());
}

// Needs a preview and a row within it; data() checks both through rowCount() before calling.
QString TakenQuestionsModel::text(int row, int column) const
{
    const TQuest &quest = m_preview->test.GetQuest(row);
    switch (column) {
    case 0:
        return QString::number(row + 1);
    case 1:
        return oneLine(fromCp1251(quest.Text()));
    case 2:
        return QString::number(quest.AnswerCount());
    case 3:
        return QString::number(quest.MaxPoints());
    default: {
        QStringList variants;
        for (int v = 0; v < quest.AnswerCount(); ++v)
            variants.append(
                u"%1 (%2)"_s.arg(oneLine(fromCp1251(quest.GetAnswer(v)))).arg(quest.GetPoints(v)));
        return variants.join(u"; "_s);
    }
    }
}

QVariant TakenQuestionsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // Texts of the bank are shown as they are, never as markup; a long one is read in its tool tip.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return text(index.row(), index.column());
    return {};
}

QVariant TakenQuestionsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return header(takenHeaders, section, orientation, role);
}

// Rows appear in a fixed order: the refusal if there is one, then skipped questions, then groups
// of notes. The strings are copied, so the report need not outlive the call.
void BankReportModel::setReport(const BankReport &report)
{
    beginResetModel();
    m_rows.clear();
    if (report.refused())
        m_rows.append({ u"Импорт невозможен"_s, QString(), report.refusal });
    for (const BankEntry &entry : report.skipped)
        m_rows.append({ u"Пропущен"_s, entry.place, entry.text });
    for (const NoteGroup &group : report.noteGroups())
        m_rows.append({ u"Замечание"_s, groupPlace(group), groupText(group) });
    endResetModel();
}

int BankReportModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int BankReportModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(reportHeaders.size());
}

QVariant BankReportModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size()
        || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const Row &row = m_rows.at(index.row());
    // Any column past the second gives the reason.
    return index.column() == 0 ? row.what : index.column() == 1 ? row.where : row.why;
}

QVariant BankReportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return header(reportHeaders, section, orientation, role);
}
