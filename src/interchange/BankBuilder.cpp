#include "BankBuilder.h"

#include "Cp1251.h"
#include "UGenOzmel.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The first character of `text` that code page 1251 has no byte for, as a phrase for the report.
// Its position counts a line break as the two characters the test stores.
QString outsideCodePage(const QString &text, const QString &where)
{
    int position = 0;
    for (const char32_t character : QStringView(text).toUcs4()) {
        position += character == U'\n' ? 2 : 1;
        const QString shown = QString::fromUcs4(&character, 1);
        if (!toCp1251(shown))
            return u"знак «%1» (U+%2) в %3, позиция %4, не входит в кодовую страницу 1251"_s.arg(shown)
                .arg(QString::number(uint(character), 16).toUpper().rightJustified(4, u'0'))
                .arg(where)
                .arg(position);
    }
    return {};
}

// Line breaks as the test stores them, "\r\n", in place of "\n".
QByteArray withStoredBreaks(const QByteArray &text)
{
    QByteArray result(text.size() + std::count(text.cbegin(), text.cend(), '\n'), Qt::Uninitialized);
    char *out = result.data();
    for (const char byte : text) {
        if (byte == '\n')
            *out++ = '\r';
        *out++ = byte;
    }
    return result;
}

class QuestBuilder
{
public:
    QuestBuilder(const DraftQuest &draft, const ImportOptions &options, BankReport &report)
        : m_draft(draft), m_options(options), m_report(report)
    {
    }

    // Gives false with the reason reported when the question cannot be taken.
    bool build(TQuest &quest)
    {
        if (m_draft.variants.isEmpty())
            return refuse(u"нет вариантов ответа"_s);
        if (m_draft.variants.size() > m_options.maxVariants)
            return refuse(u"вариантов больше, чем вмещает тест (%1)"_s.arg(m_options.maxVariants));
        const auto text = stored(m_draft.text, 0);
        if (!text)
            return false;
        quest.SetText(*text);
        quest.reserveAnswers(int(m_draft.variants.size()));
        const double full = basePoints();
        bool worthSomething = false;
        for (int i = 0; i < m_draft.variants.size(); ++i) {
            const DraftVariant &variant = m_draft.variants.at(i);
            const auto variantText = stored(variant.text, i + 1);
            if (!variantText)
                return false;
            const auto points = variantPoints(variant, full, i + 1);
            if (!points)
                return false;
            worthSomething = worthSomething || *points > 0;
            quest.AddAnswer(*variantText, *points);
        }
        if (!m_draft.picture.isEmpty() && !quest.Picture().setImageData(m_draft.picture))
            m_report.note(m_draft.place, u"рисунок не прочитан и не взят"_s);
        if (!worthSomething)
            m_report.note(m_draft.place, u"ни один вариант не даёт баллов"_s);
        return true;
    }

private:
    bool refuse(const QString &reason)
    {
        m_report.skip(m_draft.place, reason);
        return false;
    }

    // Line breaks as "\n", control characters other than tabs dropped with a note, no blanks around.
    // Where a text stands, for the report: the question's (0) or a variant's (its number).
    static QString placeOfText(int variant)
    {
        return variant == 0 ? u"тексте вопроса"_s : u"тексте варианта %1"_s.arg(variant);
    }

    QString withoutControls(QString text, int variant)
    {
        const auto control = [](QChar character) {
            const char16_t code = character.unicode();
            return (code < 0x20 && code != u'\n' && code != u'\t') || (code >= 0x7F && code <= 0x9F);
        };
        if (std::any_of(text.cbegin(), text.cend(), control)) {
            text.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
            const qsizetype before = text.size();
            text.removeIf(control);
            if (text.size() != before)
                m_report.note(m_draft.place, u"в %1 убраны управляющие знаки"_s.arg(placeOfText(variant)));
        }
        return text.trimmed();
    }

    double basePoints() const
    {
        if (m_options.points)
            return *m_options.points;
        return m_draft.grade.value_or(1);
    }

    std::optional<QByteArray> stored(const QString &source, int variant)
    {
        const QString text = withoutControls(source, variant);
        auto bytes = toCp1251(text);
        if (!bytes) {
            refuse(outsideCodePage(text, placeOfText(variant)));
            return std::nullopt;
        }
        if (bytes->contains('\n'))
            bytes = withStoredBreaks(*bytes);
        if (bytes->size() > m_options.maxTextBytes) {
            refuse(u"текст слишком длинный для теста в %1"_s.arg(placeOfText(variant)));
            return std::nullopt;
        }
        return bytes;
    }

    std::optional<qint32> variantPoints(const DraftVariant &variant, double full, int number)
    {
        double points = variant.points ? *variant.points : full * variant.percent / 100;
        if (!std::isfinite(points)) {
            refuse(u"баллы варианта %1 не число"_s.arg(number));
            return std::nullopt;
        }
        points = std::round(points);
        if (points < 0) {
            m_report.note(m_draft.place, u"отрицательные баллы варианта %1 заменены нулём"_s.arg(number));
            points = 0;
        }
        if (points > MaxVariantPoints) {
            refuse(u"баллы варианта %1 больше %2"_s.arg(number).arg(MaxVariantPoints));
            return std::nullopt;
        }
        return qint32(points);
    }

    const DraftQuest &m_draft;
    const ImportOptions &m_options;
    BankReport &m_report;
};

} // namespace

BankBuilder::BankBuilder(const ImportOptions &options, TozmTest &test, BankReport &report)
    : m_options(options), m_test(test), m_report(report), m_before(test.QuestCount())
{
}

void BankBuilder::take(const DraftQuest &draft)
{
    const int index = m_test.AddQuest();
    if (!QuestBuilder(draft, m_options, m_report).build(m_test.GetQuest(index)))
        m_test.DeleteQuest(index);
}

void BankBuilder::finish()
{
    if (m_test.QuestCount() > m_options.maxQuestions) {
        m_report.refusal
            = u"вопросов в тесте было бы %1, а тест вмещает не более %2"_s.arg(m_test.QuestCount())
                  .arg(m_options.maxQuestions);
        while (m_test.QuestCount() > m_before)
            m_test.DeleteQuest(m_test.QuestCount() - 1);
        return;
    }
    m_report.taken += m_test.QuestCount() - m_before;
}

void appendDrafts(
    const std::vector<DraftQuest> &drafts, const ImportOptions &options, TozmTest &test, BankReport &report)
{
    BankBuilder builder(options, test, report);
    for (const DraftQuest &draft : drafts)
        builder.take(draft);
    builder.finish();
}
