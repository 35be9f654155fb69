#include "Grading.h"

#include "Cp1251.h"
#include "tezUtils.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

enum class HalfRule { ToEven, AwayFromZero };

// numerator / denominator rounded to a whole number, exactly.
int roundedQuotient(qint64 numerator, qint64 denominator, HalfRule rule)
{
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    qint64 quotient = numerator / denominator;
    qint64 remainder = numerator % denominator;
    if (remainder < 0) {
        --quotient;
        remainder += denominator;
    }
    // Now numerator / denominator lies in [quotient, quotient + 1).
    if (2 * remainder > denominator)
        ++quotient;
    else if (2 * remainder == denominator) {
        const bool roundUp = rule == HalfRule::ToEven ? quotient % 2 != 0 : quotient >= 0;
        if (roundUp)
            ++quotient;
    }
    return int(std::clamp<qint64>(quotient, INT_MIN, INT_MAX));
}

int fivePointGrade(qint32 score, qint32 maxScore, HalfRule rule)
{
    if (maxScore == 0)
        return 5;
    return roundedQuotient(5 * qint64(score), maxScore, rule);
}

// The longest start of `text` whose UTF-8 form takes at most `maxBytes`, cut between characters.
QString truncatedToUtf8Bytes(const QString &text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const bool pair
            = text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate();
        const char32_t codePoint
            = pair ? QChar::surrogateToUcs4(text.at(end), text.at(end + 1)) : text.at(end).unicode();
        bytes += codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
        if (bytes > maxBytes)
            break;
        end += pair ? 2 : 1;
    }
    return text.left(end);
}

QString fileNamePart(const QByteArray &name)
{
    QString part = CleanNamePart(fromCp1251(name));
    part.removeIf([](QChar character) { return character.category() == QChar::Other_Control; });
    return part;
}

// File systems limit a name to 255 bytes; this leaves room for "-<counter>.ozr".
constexpr qsizetype namePartsBudget = 255 - 15 - 1;

} // namespace

long double KnowledgeCoef(qint32 score, qint32 maxScore)
{
    if (maxScore == 0)
        return 1.0L;
    return static_cast<long double>(score) / maxScore;
}

int FivePointGrade(qint32 score, qint32 maxScore)
{
    return fivePointGrade(score, maxScore, HalfRule::ToEven);
}

int statusLineGrade(qint32 score, qint32 maxScore)
{
    return fivePointGrade(score, maxScore, HalfRule::AwayFromZero);
}

QString coefficientText(long double coef, const QLocale &locale)
{
    // A coefficient is a ratio of whole numbers, so a decimal half such as 0.1235 may be held as
    // 0.123499999...; a value within rounding noise of a half is taken as that half.
    long double thousandths = coef * 1000.0L;
    const long double half = std::floor(thousandths) + 0.5L;
    if (std::fabs(thousandths - half) <= 1e-15L * std::max(1.0L, std::fabs(thousandths)))
        thousandths = half;
    const long double rounded = std::round(thousandths) + 0.0L; // adding 0 turns -0 into 0
    QLocale format = locale;
    format.setNumberOptions(format.numberOptions() | QLocale::OmitGroupSeparator);
    return format.toString(double(rounded / 1000.0L), 'f', 3);
}

QString MakeResultFileName(const QString &directory, const QByteArray &studName, const QByteArray &testName)
{
    QString student = fileNamePart(studName);
    QString test = fileNamePart(testName);
    const qsizetype testBytes = test.toUtf8().size();
    if (student.toUtf8().size() + testBytes > namePartsBudget) {
        // Each part keeps at least half of the room, and a short part leaves the rest to the other.
        student = truncatedToUtf8Bytes(student, std::max(namePartsBudget / 2, namePartsBudget - testBytes));
        test = truncatedToUtf8Bytes(test, namePartsBudget - student.toUtf8().size());
    }

    const QString separator = directory.endsWith(u'/') ? QString() : u"/"_s;
    const QString base = directory + separator + student + u'-' + test;
    return freeFileName(base, u".ozr"_s);
}
