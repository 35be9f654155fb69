/*
 * Turns a Word or LibreOffice document into lines as if typed by hand and passes them on to
 * readTypedLines. readDocument picks WordDocument or OpenDocument by the main part the archive
 * holds; each walks the XML as a stream, gathers a paragraph's text, emphasis and picture in
 * ParagraphText, and puts the label of its list item before it. List formats and styles have to be
 * read before the paragraphs that refer to them, because they are looked up by name while a
 * paragraph is read. Both classes keep a reference to the archive, so it has to outlive them.
 */
#include "DocumentReader.h"

#include "DocumentArchive.h"
#include "PlainTextReader.h"

#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

// A paragraph as it is read: its runs of text, each with whether it is bold or underlined.
class ParagraphText
{
public:
    void add(QStringView text, bool emphasized)
    {
        m_text += text;
        // Blank runs say nothing about emphasis: a plain space between two bold words leaves the
        // paragraph emphasized.
        if (!text.trimmed().isEmpty()) {
            m_anyText = true;
            m_allEmphasized = m_allEmphasized && emphasized;
        }
    }

    // Only the first picture of a paragraph is kept.
    bool hasPicture() const { return !m_picture.isEmpty(); }
    void setPicture(const QByteArray &picture) { m_picture = picture; }

    // The paragraph as lines: a line break inside it begins another. A "*" or "+" typed at the
    // start of a list item marks it as it would before a typed letter.
    void appendTo(QList<TypedLine> &lines, const QString &label) const
    {
        // For the label "а) " the text "*Москва" becomes "* а) Москва"; unmarked text keeps its
        // own blanks behind the label.
        const QString text = m_text.trimmed();
        const bool marked = !label.isEmpty() && (text.startsWith(u'*') || text.startsWith(u'+'));
        const QString line = marked ? text.front() + u' ' + label + text.sliced(1) : label + m_text;
        const QStringList parts = line.split(u'\n');
        // Emphasis holds for the paragraph as a whole, so each of its lines gets the same.
        // m_allEmphasized starts true and needs m_anyText beside it, or an empty paragraph would
        // count as emphasized. An empty paragraph still gives one line.
        for (qsizetype i = 0; i < parts.size(); ++i)
            lines.append({ parts.at(i), m_anyText && m_allEmphasized, i == 0 ? m_picture : QByteArray() });
    }

private:
    QString m_text;
    QByteArray m_picture;
    bool m_anyText = false;
    bool m_allEmphasized = true;
};

// The pictures of a document, each read from the archive once however often it is shown.
class DocumentPictures
{
public:
    explicit DocumentPictures(const DocumentArchive &archive) : m_archive(archive) { }

    void addTo(ParagraphText &paragraph, const QString &part)
    {
        if (paragraph.hasPicture() || part.isEmpty())
            return;
        // A part that cannot be read is remembered as empty bytes and not tried again; the
        // paragraph then still counts as without a picture and can take a later one.
        auto found = m_pictures.constFind(part);
        if (found == m_pictures.cend())
            found = m_pictures.insert(part, m_archive.part(part).value_or(QByteArray()));
        paragraph.setPicture(*found);
    }

private:
    const DocumentArchive &m_archive;
    QHash<QString, QByteArray> m_pictures;
};

// The label a list item gets, as a teacher would have typed it: a number for the items of a
// numbered list's first level, a letter for the rest, a dash for bullets.
QString listLabel(bool bullet, bool numberFormat, int level, int number)
{
    // There are 28 letters here and after them the labels start over: item 3 gets "в) ", item 29
    // "а) " again. `number` counts from 1.
    static const QString letters = u"абвгдежзиклмнопрстуфхцчшщэюя"_s;
    if (bullet)
        return u"- "_s;
    if (numberFormat && level == 0)
        return u"%1. "_s.arg(number);
    return QString(letters.at((number - 1) % letters.size())) + u") "_s;
}

// Counts the items of each list level, a level's count starting again under each item above it.
class ListCounters
{
public:
    // Resizing to `level + 1` drops the counts of deeper levels and adds zeros for new ones. Items
    // at levels 0, 1, 1, 0, 1 get 1, 1, 2, 2, 1.
    int next(const QString &list, int level)
    {
        QList<int> &counts = m_counts[list];
        counts.resize(level + 1);
        return ++counts[level];
    }

    void restart(const QString &list) { m_counts.remove(list); }

private:
    QHash<QString, QList<int>> m_counts;
};

// A Word switch without a value, as in `<w:b/>`, is on; "none" is how an underline is turned off.
bool onValue(QStringView value)
{
    return value.isEmpty() || !(value == u"0" || value == u"false" || value == u"off" || value == u"none");
}

// Reads a .docx: the constructor loads the picture targets and list formats, then lines() goes
// through the text. The list counts are not reset between calls, so lines() is meant for one call
// per object.
class WordDocument
{
public:
    explicit WordDocument(const DocumentArchive &archive) : m_archive(archive), m_pictures(archive)
    {
        readRelations();
        readNumbering();
    }

    QList<TypedLine> lines()
    {
        QList<TypedLine> result;
        const auto body = m_archive.part(u"word/document.xml"_s);
        if (!body)
            return result;
        QXmlStreamReader xml(*body);
        while (!xml.atEnd()) {
            // readParagraph reads up to the paragraph's own end, so a paragraph nested in it, as
            // in a text box, adds to its text instead of giving lines of its own.
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"p"_s)
                readParagraph(xml, result);
        }
        // Broken XML ends the loop early; the lines read so far are returned and failed() tells of
        // it.
        m_failed = xml.hasError();
        return result;
    }

    bool failed() const { return m_failed; }

private:
    struct Level
    {
        QString format;
    };

    void readRelations()
    {
        const auto rels = m_archive.part(u"word/_rels/document.xml.rels"_s);
        if (!rels)
            return;
        QXmlStreamReader xml(*rels);
        while (xml.readNextStartElement()) {
            if (xml.name() == u"Relationship"_s) {
                // Targets are relative to the "word" folder unless they start with a slash:
                // "media/image1.png" becomes "word/media/image1.png", "/media/image1.png" becomes
                // "media/image1.png".
                const QString target = xml.attributes().value(u"Target"_s).toString();
                m_targets.insert(xml.attributes().value(u"Id"_s).toString(),
                    target.startsWith(u'/') ? target.mid(1) : u"word/"_s + target);
                xml.skipCurrentElement();
            } else if (xml.name() != u"Relationships"_s) {
                xml.skipCurrentElement();
            }
        }
    }

    // numbering.xml: each list (numId) refers to a definition (abstractNumId) whose levels have formats.
    void readNumbering()
    {
        const auto numbering = m_archive.part(u"word/numbering.xml"_s);
        if (!numbering)
            return;
        QXmlStreamReader xml(*numbering);
        // The elements are read as a flat stream: `definition`, `level` and `list` hold the ids
        // last seen, and a format or reference is filed under them.
        QHash<QString, QHash<int, QString>> definitions;
        QHash<QString, QString> definitionOf;
        QString definition;
        QString list;
        int level = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            const auto name = xml.name();
            const QString value = xml.attributes().value(u"w:val"_s).toString();
            if (name == u"abstractNum"_s)
                definition = xml.attributes().value(u"w:abstractNumId"_s).toString();
            else if (name == u"lvl"_s)
                level = xml.attributes().value(u"w:ilvl"_s).toInt();
            else if (name == u"numFmt"_s)
                definitions[definition].insert(level, value);
            else if (name == u"num"_s)
                list = xml.attributes().value(u"w:numId"_s).toString();
            else if (name == u"abstractNumId"_s)
                definitionOf.insert(list, value);
        }
        // Joined only at the end, so the order of lists and definitions does not matter. A list
        // with an unknown definition still gets an entry, with no formats.
        for (auto it = definitionOf.cbegin(); it != definitionOf.cend(); ++it)
            m_formats.insert(it.key(), definitions.value(it.value()));
    }

    void readParagraph(QXmlStreamReader &xml, QList<TypedLine> &result)
    {
        ParagraphText paragraph;
        QString list;
        int level = 0;
        bool emphasized = false;
        // Counts the open elements, the paragraph itself included. readElementText and
        // skipCurrentElement consume the end tag, so the branches that call them take their
        // element off again themselves.
        int depth = 1;
        while (depth > 0 && !xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement) {
                --depth;
                continue;
            }
            if (token != QXmlStreamReader::StartElement)
                continue;
            ++depth;
            const auto name = xml.name();
            const auto value = xml.attributes().value(u"w:val"_s);
            if (name == u"tabs"_s) {
                // Tab stops of the paragraph, not tabs of its text.
                xml.skipCurrentElement();
                --depth;
            } else if (name == u"r"_s) {
                // Each run starts plain; this also clears a bold set for the paragraph mark in the
                // paragraph's properties before the first run.
                emphasized = false;
            } else if (name == u"b"_s || name == u"u"_s) {
                emphasized = emphasized || onValue(value);
            } else if (name == u"t"_s) {
                paragraph.add(xml.readElementText(), emphasized);
                --depth;
            } else if (name == u"tab"_s) {
                paragraph.add(u"\t", emphasized);
            } else if (name == u"br"_s || name == u"cr"_s) {
                paragraph.add(u"\n", emphasized);
            } else if (name == u"ilvl"_s) {
                level = value.toInt();
            } else if (name == u"numId"_s) {
                list = value.toString();
            } else if (name == u"blip"_s || name == u"imagedata"_s) {
                const QString id
                    = xml.attributes().value(name == u"blip"_s ? u"r:embed"_s : u"r:id"_s).toString();
                m_pictures.addTo(paragraph, m_targets.value(id));
            }
        }
        QString label;
        // List "0" is Word's way of taking a paragraph out of a list. A level without a known
        // format counts as decimal.
        if (!list.isEmpty() && list != u"0"_s && m_formats.contains(list)) {
            const QString format = m_formats.value(list).value(level);
            label = listLabel(format == u"bullet"_s, format == u"decimal"_s || format.isEmpty(), level,
                m_counters.next(list, level));
        }
        paragraph.appendTo(result, label);
    }

    const DocumentArchive &m_archive;
    DocumentPictures m_pictures;
    QHash<QString, QString> m_targets; // relation id → part name
    QHash<QString, QHash<int, QString>> m_formats; // list → level → number format
    ListCounters m_counters;
    bool m_failed = false;
};

// Reads an .odt. Styles from styles.xml and those met on the way through content.xml go into the
// same tables; list counts are kept under the outermost list's style name.
class OpenDocument
{
public:
    explicit OpenDocument(const DocumentArchive &archive) : m_archive(archive), m_pictures(archive) { }

    QList<TypedLine> lines()
    {
        // Named styles (such as "Strong Emphasis") are kept apart from the text's own.
        if (const auto styles = m_archive.part(u"styles.xml"_s))
            readStyles(*styles);
        QList<TypedLine> result;
        const auto content = m_archive.part(u"content.xml"_s);
        if (!content)
            return result;
        QXmlStreamReader xml(*content);
        // The lists the reader is in, outermost first: their style names.
        QStringList lists;
        // Only the first paragraph of a list item has its number.
        bool itemStarted = false;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            const auto name = xml.name();
            if (token == QXmlStreamReader::EndElement && name == u"list"_s) {
                lists.removeLast();
                continue;
            }
            if (token != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes attributes = xml.attributes();
            if (name == u"style"_s) {
                readStyle(xml);
            } else if (name == u"list-style"_s) {
                readListStyle(xml);
            } else if (name == u"list"_s) {
                const QString style = attributes.value(u"text:style-name"_s).toString();
                // A nested list may name no style and then goes by that of the list around it.
                lists.append(style.isEmpty() && !lists.isEmpty() ? lists.constLast() : style);
                // Lists of the same style share one count, so a new outermost list starts it again
                // unless it says that it continues. Nested lists are restarted by
                // ListCounters::next instead.
                if (lists.size() == 1 && attributes.value(u"text:continue-numbering"_s) != u"true"_s
                    && !attributes.hasAttribute(u"text:continue-list"_s))
                    m_counters.restart(lists.constFirst());
            } else if (name == u"list-item"_s) {
                itemStarted = true;
            } else if (name == u"p"_s || name == u"h"_s) {
                // Without lists, as for a second paragraph of an item, readParagraph gives no
                // label and counts nothing.
                readParagraph(xml, itemStarted ? lists : QStringList(), result);
                itemStarted = false;
            }
        }
        m_failed = xml.hasError();
        return result;
    }

    bool failed() const { return m_failed; }

private:
    void readStyles(const QByteArray &styles)
    {
        QXmlStreamReader xml(styles);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"style"_s)
                readStyle(xml);
            else if (xml.name() == u"list-style"_s)
                readListStyle(xml);
        }
    }

    // Begins at the style's start tag and reads to its end, so the caller's loop goes on behind
    // it.
    void readStyle(QXmlStreamReader &xml)
    {
        const QString style = xml.attributes().value(u"style:name"_s).toString();
        while (xml.readNextStartElement()) {
            if (xml.name() == u"text-properties"_s) {
                const QXmlStreamAttributes properties = xml.attributes();
                const auto underline = properties.value(u"style:text-underline-style"_s);
                if (properties.value(u"fo:font-weight"_s) == u"bold"_s
                    || (!underline.isEmpty() && underline != u"none"_s))
                    m_emphasized.insert(style);
            }
            xml.skipCurrentElement();
        }
    }

    void readListStyle(QXmlStreamReader &xml)
    {
        const QString style = xml.attributes().value(u"style:name"_s).toString();
        while (xml.readNextStartElement()) {
            // The file counts levels from 1, the counters and listLabel from 0.
            const int level = xml.attributes().value(u"text:level"_s).toInt() - 1;
            if (xml.name() == u"list-level-style-bullet"_s)
                m_listFormats[style].insert(level, u"bullet"_s);
            else if (xml.name() == u"list-level-style-number"_s)
                m_listFormats[style].insert(level, xml.attributes().value(u"style:num-format"_s).toString());
            xml.skipCurrentElement();
        }
    }

    void readParagraph(QXmlStreamReader &xml, const QStringList &lists, QList<TypedLine> &result)
    {
        ParagraphText paragraph;
        // Whether each element the reader is in is bold or underlined, the paragraph first.
        QList<bool> emphasis { m_emphasized.contains(
            xml.attributes().value(u"text:style-name"_s).toString()) };
        // The paragraph's own end tag takes off the last entry and so ends the loop.
        while (!emphasis.isEmpty() && !xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::EndElement) {
                emphasis.removeLast();
                continue;
            }
            if (token == QXmlStreamReader::Characters) {
                paragraph.add(xml.text(), emphasis.constLast());
                continue;
            }
            if (token != QXmlStreamReader::StartElement)
                continue;
            const auto name = xml.name();
            const QString style = xml.attributes().value(u"text:style-name"_s).toString();
            // Emphasis passes down: text in a plain span of a bold paragraph stays emphasized.
            // Every start tag adds an entry, even for elements without text, to match the end
            // tags.
            emphasis.append(emphasis.constLast() || m_emphasized.contains(style));
            // A missing count converts to 0 and means one space.
            if (name == u"s"_s)
                paragraph.add(QString(std::max(1, xml.attributes().value(u"text:c"_s).toInt()), u' '),
                    emphasis.constLast());
            else if (name == u"tab"_s)
                paragraph.add(u"\t", emphasis.constLast());
            else if (name == u"line-break"_s)
                paragraph.add(u"\n", emphasis.constLast());
            else if (name == u"image"_s)
                m_pictures.addTo(paragraph, xml.attributes().value(u"xlink:href"_s).toString());
        }
        QString label;
        if (!lists.isEmpty()) {
            const int level = int(lists.size() - 1);
            // The outermost list's style is asked for the format of every level. An empty or
            // missing format gives neither label nor count, unlike in WordDocument, where it means
            // decimal.
            const QString format = m_listFormats.value(lists.constFirst()).value(level);
            if (!format.isEmpty())
                label = listLabel(format == u"bullet"_s, format == u"1"_s, level,
                    m_counters.next(lists.constFirst(), level));
        }
        paragraph.appendTo(result, label);
    }

    const DocumentArchive &m_archive;
    DocumentPictures m_pictures;
    QSet<QString> m_emphasized; // styles whose text is bold or underlined
    QHash<QString, QHash<int, QString>> m_listFormats; // list style → level → number format
    ListCounters m_counters;
    bool m_failed = false;
};

QString paragraphPlace(int number)
{
    return u"абзац %1"_s.arg(number);
}

} // namespace

void readDocument(const QByteArray &bytes, BankReport &report, const DraftSink &take)
{
    const DocumentArchive archive(bytes);
    QList<TypedLine> lines;
    bool failed = true;
    // An archive that did not open contains nothing and so ends in the last branch, where isOpen()
    // picks the message.
    if (archive.contains(u"word/document.xml"_s)) {
        WordDocument document(archive);
        lines = document.lines();
        failed = document.failed();
    } else if (archive.contains(u"content.xml"_s)) {
        OpenDocument document(archive);
        lines = document.lines();
        failed = document.failed();
    } else {
        report.refusal = archive.isOpen() ? u"в архиве нет текста документа Word или LibreOffice"_s
                                          : u"архив документа повреждён"_s;
        return;
    }
    // What was read before the damage is still passed on below.
    if (failed)
        report.note(
            filePlace(), u"текст документа повреждён: взято то, что прочитано до места повреждения"_s);
    readTypedLines(lines, paragraphPlace, report, take);
}
