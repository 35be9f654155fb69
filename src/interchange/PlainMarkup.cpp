#include "PlainMarkup.h"

#include "HtmlEntities.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool isHtmlBlank(char16_t character)
{
    return character == u' ' || character == u'\t' || character == u'\n' || character == u'\r'
        || character == u'\f';
}

bool isAsciiLetterOrDigit(char16_t character)
{
    return (character >= u'a' && character <= u'z') || (character >= u'A' && character <= u'Z')
        || (character >= u'0' && character <= u'9');
}

// Reduces HTML in one pass: the reduction runs for every text of a bank.
class HtmlReducer
{
public:
    explicit HtmlReducer(QStringView html) : m_html(html) { m_plain.reserve(html.size()); }

    QString reduce()
    {
        while (m_at < m_html.size()) {
            const char16_t character = m_html.at(m_at).unicode();
            if (character == u'<' && startsMarkup())
                readMarkup();
            else if (character == u'&')
                readReference();
            else if (isHtmlBlank(character))
                blank();
            else
                ordinaryText();
        }
        return std::move(m_plain).trimmed();
    }

private:
    bool startsMarkup() const
    {
        if (m_at + 1 >= m_html.size())
            return false;
        const char16_t next = m_html.at(m_at + 1).unicode();
        return next == u'/' || next == u'!' || next == u'?' || (next < 0x80 && isAsciiLetterOrDigit(next));
    }

    // A run of characters that are neither markup, references nor blanks, taken at once.
    void ordinaryText()
    {
        qsizetype end = m_at + 1;
        while (end < m_html.size()) {
            const char16_t character = m_html.at(end).unicode();
            if (character == u'<' || character == u'&' || isHtmlBlank(character))
                break;
            ++end;
        }
        text(m_html.sliced(m_at, end - m_at));
        m_at = end;
    }

    // Blanks and line breaks of the markup fold into one blank, which goes beside a line break.
    void blank()
    {
        m_blankPending = true;
        ++m_at;
    }

    void text(QStringView characters)
    {
        if (m_blankPending && !m_plain.isEmpty() && !m_plain.endsWith(u'\n'))
            m_plain += u' ';
        m_blankPending = false;
        m_plain += characters;
    }

    void lineBreak()
    {
        m_blankPending = false;
        m_plain += u'\n';
    }

    // A tag, a comment or a declaration; <br> and the ends of paragraphs, divisions, list items,
    // rows and headings break the line, scripts and styles go with their contents.
    void readMarkup()
    {
        const QStringView rest = m_html.sliced(m_at);
        if (rest.startsWith(u"<!--")) {
            const qsizetype end = m_html.indexOf(u"-->", m_at + 4);
            m_at = end < 0 ? m_html.size() : end + 3;
            return;
        }
        const bool closing = rest.at(1) == u'/';
        const qsizetype nameStart = m_at + (closing ? 2 : 1);
        qsizetype nameEnd = nameStart;
        while (nameEnd < m_html.size() && isAsciiLetterOrDigit(m_html.at(nameEnd).unicode()))
            ++nameEnd;
        const QStringView name = m_html.sliced(nameStart, nameEnd - nameStart);
        m_at = tagEnd(nameEnd);
        const auto is = [name](QStringView wanted) { return name.compare(wanted, Qt::CaseInsensitive) == 0; };
        const bool heading = name.size() == 2 && (name.at(0) == u'h' || name.at(0) == u'H')
            && name.at(1) >= u'1' && name.at(1) <= u'6';
        const bool endsBlock = closing && (is(u"p") || is(u"div") || is(u"li") || is(u"tr") || heading);
        if (is(u"br") || endsBlock) {
            lineBreak();
        } else if (!closing && (is(u"script") || is(u"style"))) {
            const qsizetype end = m_html.indexOf(u"</"_s + name.toString(), m_at, Qt::CaseInsensitive);
            m_at = end < 0 ? m_html.size() : tagEnd(end + 2 + name.size());
        }
    }

    // Just past the ">" that ends the tag, past any quoted attribute value.
    qsizetype tagEnd(qsizetype from) const
    {
        QChar quote;
        for (qsizetype i = from; i < m_html.size(); ++i) {
            const QChar character = m_html.at(i);
            if (!quote.isNull()) {
                if (character == quote)
                    quote = QChar();
            } else if (character == u'"' || character == u'\'') {
                quote = character;
            } else if (character == u'>') {
                return i + 1;
            }
        }
        return m_html.size();
    }

    // A character reference, numeric or named, is text of its own; one that is none stays as written.
    void readReference()
    {
        constexpr qsizetype longestName = 40;
        const qsizetype end = m_html.indexOf(u';', m_at + 1);
        if (end < 0 || end - m_at - 1 > longestName) {
            text(QStringView(m_html).sliced(m_at++, 1));
            return;
        }
        const QStringView name = m_html.sliced(m_at + 1, end - m_at - 1);
        const QString characters = referenced(name);
        if (characters.isEmpty()) {
            text(QStringView(m_html).sliced(m_at++, 1));
            return;
        }
        text(characters);
        m_at = end + 1;
    }

    static QString referenced(QStringView name)
    {
        if (name.size() > 1 && name.front() == u'#') {
            const bool hex = name.at(1) == u'x' || name.at(1) == u'X';
            bool ok = false;
            const uint code = hex ? name.sliced(2).toUInt(&ok, 16) : name.sliced(1).toUInt(&ok, 10);
            if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return {};
            const char32_t character = char32_t(code);
            return QString::fromUcs4(&character, 1);
        }
        if (name.isEmpty() || !std::all_of(name.cbegin(), name.cend(), [](QChar c) {
                return isAsciiLetterOrDigit(c.unicode());
            }))
            return {};
        // A no-break space is a blank the text keeps, as a test has no other.
        if (name == u"nbsp")
            return u" "_s;
        return namedCharacterReference(QLatin1StringView(name.toLatin1()));
    }

    QStringView m_html;
    QString m_plain;
    qsizetype m_at = 0;
    bool m_blankPending = false;
};

} // namespace

QString htmlToPlain(const QString &html)
{
    return HtmlReducer(html).reduce();
}

QString markdownToPlain(const QString &markdown)
{
    static const QRegularExpression link(u"!?\\[([^\\]]*)\\]\\([^)]*\\)"_s);
    static const QRegularExpression heading(u"^#{1,6}\\s+"_s, QRegularExpression::MultilineOption);
    static const QRegularExpression emphasis(u"(\\*\\*|__|\\*|_|`)(?=\\S)(.+?)(?<=\\S)\\1"_s);
    static const QRegularExpression escaped(u"\\\\([\\\\`*_{}\\[\\]()#+\\-.!])"_s);
    QString text = markdown;
    text.replace(link, u"\\1"_s);
    text.replace(heading, QString());
    text.replace(emphasis, u"\\2"_s);
    text.replace(escaped, u"\\1"_s);
    return text.trimmed();
}

QString plainToHtml(const QString &text)
{
    // A blank that HTML would fold away (beside another blank, a break or an end) is written as a
    // reference, and so is a tab.
    const auto foldable = [&text](qsizetype index) {
        return index < 0 || index >= text.size() || text.at(index) == u' ' || text.at(index) == u'\n';
    };
    QString html;
    html.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar character = text.at(i);
        if (character == u' ')
            html += foldable(i - 1) || foldable(i + 1) ? u"&nbsp;"_s : u" "_s;
        else if (character == u'\t')
            html += u"&#9;"_s;
        else if (character == u'\n')
            html += u"<br>"_s;
        else if (character == u'&')
            html += u"&amp;"_s;
        else if (character == u'<')
            html += u"&lt;"_s;
        else if (character == u'>')
            html += u"&gt;"_s;
        else
            html += character;
    }
    return html;
}
