#include "PlainMarkup.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

const QHash<QString, QChar> &namedEntities()
{
    static const QHash<QString, QChar> entities {
        { u"amp"_s, u'&' },
        { u"lt"_s, u'<' },
        { u"gt"_s, u'>' },
        { u"quot"_s, u'"' },
        { u"apos"_s, u'\'' },
        { u"nbsp"_s, u' ' },
        { u"laquo"_s, QChar(0x00AB) },
        { u"raquo"_s, QChar(0x00BB) },
        { u"ndash"_s, QChar(0x2013) },
        { u"mdash"_s, QChar(0x2014) },
        { u"hellip"_s, QChar(0x2026) },
        { u"copy"_s, QChar(0x00A9) },
        { u"deg"_s, QChar(0x00B0) },
        { u"plusmn"_s, QChar(0x00B1) },
        { u"times"_s, QChar(0x00D7) },
    };
    return entities;
}

QString decodeReferences(const QString &text)
{
    static const QRegularExpression reference(u"&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[a-zA-Z]{2,8});"_s);
    QString result;
    qsizetype done = 0;
    for (auto match = reference.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        result += QStringView(text).sliced(done, found.capturedStart() - done);
        done = found.capturedEnd();
        const QString name = found.captured(1);
        if (name.startsWith(u'#')) {
            const bool hex = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X');
            bool ok = false;
            const uint code = (hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10));
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const char32_t character = char32_t(code);
                result += QString::fromUcs4(&character, 1);
                continue;
            }
        } else if (const auto entity = namedEntities().constFind(name); entity != namedEntities().cend()) {
            result += *entity;
            continue;
        }
        result += found.captured(0);
    }
    result += QStringView(text).sliced(done);
    return result;
}

} // namespace

QString htmlToPlain(const QString &html)
{
    static const QRegularExpression dropped(u"<(script|style)\\b[^>]*>.*?</\\1\\s*>|<!--.*?-->"_s,
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression breaks(
        u"<br\\s*/?>|</(p|div|li|tr|h[1-6])\\s*>"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(u"<[^>]*>"_s);
    static const QRegularExpression blanks(u"[ \\t\\r\\n\\f]+"_s);
    QString text = html;
    text.remove(dropped);
    // Blanks and line breaks of the markup fold into one blank, and those around a break go; only
    // the break tags make lines. What character references give is text and stays as it is.
    text.replace(blanks, u" "_s);
    text.replace(breaks, u"\n"_s);
    text.remove(tag);
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        qsizetype first = 0;
        qsizetype end = line.size();
        while (first < end && line.at(first) == u' ')
            ++first;
        while (end > first && line.at(end - 1) == u' ')
            --end;
        line = line.sliced(first, end - first);
    }
    return decodeReferences(lines.join(u'\n')).trimmed();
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
