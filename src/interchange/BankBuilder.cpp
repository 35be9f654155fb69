#include "BankBuilder.h"

#include "BankText.h"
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
        if (character == damagedCharacter)
            return u"в %1, позиция %2, байты не в кодировке UTF-8"_s.arg(where).arg(position);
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

// The whole number nearest to `value` when it is one, within what a decimal weight carries.
bool isWhole(double value)
{
    return std::abs(value - std::round(value)) < 1e-6;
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
        const auto scale = pointsScale();
        if (!scale)
            return false;
        quest.SetText(*text);
        quest.reserveAnswers(int(m_draft.variants.size()));
        bool worthSomething = false;
        for (int i = 0; i < m_draft.variants.size(); ++i) {
            const DraftVariant &variant = m_draft.variants.at(i);
            const auto variantText = stored(variant.text, i + 1);
            if (!variantText)
                return false;
            if (variantText->trimmed().isEmpty())
                return refuse(
                    u"вариант %1 без текста (например, только рисунок), а варианты теста хранят только текст"_s
                        .arg(i + 1));
            const auto points = variantPoints(variant, *scale, i + 1);
            if (!points)
                return false;
            worthSomething = worthSomething || *points > 0;
            quest.AddAnswer(*variantText, *points);
        }
        if (!worthSomething)
            return refuse(u"ни один вариант не даёт баллов"_s);
        if (!m_draft.picture.isEmpty() && !quest.Picture().setImageData(m_draft.picture))
            m_report.note(m_draft.place, u"рисунок не прочитан и не взят"_s);
        return true;
    }

private:
    // What a variant's share or points are multiplied by.
    struct Scale
    {
        double perHundredPercent = 1; // the points of a weight of 100 %
        double pointsFactor = 1; // what points the source gives are multiplied by
    };

    bool refuse(const QString &reason)
    {
        m_report.skip(m_draft.place, reason);
        return false;
    }

    // Where a text stands, for the report: the question's (0) or a variant's (its number).
    static QString placeOfText(int variant)
    {
        return variant == 0 ? u"тексте вопроса"_s : u"тексте варианта %1"_s.arg(variant);
    }

    // Line breaks as "\n", control characters other than tabs dropped with a note; blanks are kept
    // as the reader gave them, since each format has its own rule for them.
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
        return text;
    }

    // A variant of blanks alone is refused: it would be an answer of no text.
    std::optional<QByteArray> stored(const QString &source, int variant)
    {
        const QString text = withoutControls(source, variant);
        if (variant > 0 && text.trimmed().isEmpty()) {
            refuse(u"вариант %1 без текста (например, только рисунок), а варианты теста хранят только текст"_s
                       .arg(variant));
            return std::nullopt;
        }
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

    // The points a right variant is worth, chosen so that every positive weight keeps a share of at
    // least 1 point unless the teacher set them; points the source gives that are not whole are
    // multiplied until they are.
    std::optional<Scale> pointsScale()
    {
        for (int i = 0; i < m_draft.variants.size(); ++i) {
            const auto &points = m_draft.variants.at(i).points;
            if (points && !std::isfinite(*points)) {
                refuse(u"баллы варианта %1 не число"_s.arg(i + 1));
                return std::nullopt;
            }
        }
        auto scale = wholeScale(m_options.points ? *m_options.points : m_draft.grade.value_or(1));
        if (!scale)
            return std::nullopt;
        double smallestWeight = 0;
        for (int i = 0; i < m_draft.variants.size(); ++i) {
            const DraftVariant &variant = m_draft.variants.at(i);
            if (variant.points || variant.percent <= 0
                || std::round(scale->perHundredPercent * variant.percent / 100) != 0)
                continue;
            if (m_options.points)
                m_report.note(m_draft.place,
                    u"вес %1% варианта %2 при %3 баллах за правильный ответ даёт 0 баллов"_s
                        .arg(variant.percent)
                        .arg(i + 1)
                        .arg(*m_options.points));
            else if (smallestWeight == 0 || variant.percent < smallestWeight)
                smallestWeight = variant.percent;
        }
        // A question worth nothing has no share to raise: its variants end at 0 and it is skipped.
        if (smallestWeight > 0 && scale->perHundredPercent > 0) {
            const double factor = std::ceil(100 / (scale->perHundredPercent * smallestWeight) - 1e-6);
            scale->perHundredPercent = std::min(scale->perHundredPercent * factor, double(MaxVariantPoints));
            m_report.note(m_draft.place,
                u"веса вариантов — доли балла: баллы за правильный ответ — %1, чтобы каждый положительный вес дал хотя бы 1 балл"_s
                    .arg(scale->perHundredPercent));
        }
        return scale;
    }

    // The smallest whole factor that makes the question's points, and every variant's points the
    // source gives, whole numbers; noted when it is not 1.
    std::optional<Scale> wholeScale(double questionPoints)
    {
        constexpr int largestFactor = 1000;
        for (int factor = 1; factor <= largestFactor; ++factor) {
            const bool whole = isWhole(questionPoints * factor)
                && std::all_of(m_draft.variants.cbegin(), m_draft.variants.cend(),
                    [factor](const DraftVariant &variant) {
                        return !variant.points || isWhole(*variant.points * factor);
                    });
            if (!whole)
                continue;
            if (factor > 1)
                m_report.note(m_draft.place,
                    u"баллы вопроса умножены на %1: тест хранит только целые баллы"_s.arg(factor));
            return Scale { std::round(questionPoints * factor), double(factor) };
        }
        refuse(u"баллы вопроса не приводятся к целым: тест хранит только целые баллы"_s);
        return std::nullopt;
    }

    std::optional<qint32> variantPoints(const DraftVariant &variant, const Scale &scale, int number)
    {
        double points = variant.points ? *variant.points * scale.pointsFactor
                                       : scale.perHundredPercent * variant.percent / 100;
        points = std::round(points);
        if (points < 0) {
            m_report.note(m_draft.place,
                u"отрицательный вес варианта %1 заменён нулём: баллы теста не бывают меньше 0"_s.arg(number));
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

namespace {

QString tooManyQuestions(int count, int maxQuestions)
{
    return u"вопросов в тесте было бы %1, а тест вмещает не более %2"_s.arg(count).arg(maxQuestions);
}

} // namespace

void BankBuilder::finish()
{
    if (m_test.QuestCount() > m_options.maxQuestions) {
        m_report.refusal = tooManyQuestions(m_test.QuestCount(), m_options.maxQuestions);
        discard();
        return;
    }
    m_report.taken += m_test.QuestCount() - m_before;
}

void BankBuilder::discard()
{
    while (m_test.QuestCount() > m_before)
        m_test.DeleteQuest(m_test.QuestCount() - 1);
}

void appendDrafts(
    const std::vector<DraftQuest> &drafts, const ImportOptions &options, TozmTest &test, BankReport &report)
{
    BankBuilder builder(options, test, report);
    for (const DraftQuest &draft : drafts)
        builder.take(draft);
    builder.finish();
}

QString appendQuestions(const TozmTest &from, TozmTest &to, int maxQuestions)
{
    const qint64 count = qint64(to.QuestCount()) + from.QuestCount();
    if (count > maxQuestions)
        return tooManyQuestions(int(count), maxQuestions);
    for (int i = 0; i < from.QuestCount(); ++i)
        to.GetQuest(to.AddQuest()).Assign(from.GetQuest(i));
    return {};
}
