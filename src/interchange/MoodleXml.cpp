/*
 * Converts between Moodle XML and the test, in both directions. Reading pulls a single
 * QXmlStreamReader through the quiz: readMoodleXml stops at a question's start tag, a fresh
 * QuestionReader consumes it to its end tag, and the finished draft goes to `take` before the next
 * question is parsed. The helpers share that stream, so one that does not leave it at the end of
 * its own element would make its caller misread the siblings. Writing walks the test in order,
 * turning CP1251 texts into HTML and points into a default grade with fractions.
 */
#include "MoodleXml.h"

#include "BankText.h"
#include "BankWeights.h"
#include "Cp1251.h"
#include "PlainMarkup.h"
#include "UGenOzmel.h"

#include <QBuffer>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using namespace Qt::StringLiterals;

namespace {

// HTML is what Moodle's editor writes, and what a text without a format or in Moodle's own
// automatic format holds; plain text is kept as written.
QString plainOf(const QString &text, QStringView format)
{
    if (format == u"plain_text"_s)
        return text;
    if (format == u"markdown"_s)
        return markdownToPlain(text);
    return htmlToPlain(text);
}

// The kinds of question a test cannot hold, as the teacher knows them.
QString typeName(const QString &type)
{
    static const QHash<QString, QString> names {
        { u"shortanswer"_s, u"краткий ответ"_s },
        { u"numerical"_s, u"числовой ответ"_s },
        { u"matching"_s, u"на соответствие"_s },
        { u"randomsamatch"_s, u"случайный на соответствие"_s },
        { u"essay"_s, u"эссе"_s },
        { u"multianswer"_s, u"вложенные ответы"_s },
        { u"calculated"_s, u"вычисляемый"_s },
        { u"calculatedsimple"_s, u"простой вычисляемый"_s },
        { u"calculatedmulti"_s, u"множественный вычисляемый"_s },
        { u"description"_s, u"описание"_s },
        { u"random"_s, u"случайный"_s },
        { u"ddwtos"_s, u"перетаскивание в текст"_s },
        { u"ddimageortext"_s, u"перетаскивание на изображение"_s },
        { u"ddmarker"_s, u"перетаскивание маркеров"_s },
        { u"gapselect"_s, u"выбор пропущенных слов"_s },
        { u"ordering"_s, u"упорядочивание"_s },
    };
    // The type doubles as the default value, so a kind not listed above is reported under its
    // Moodle name.
    return names.value(type, type);
}

// The reader's error in Russian, with where it stands.
QString xmlProblem(const QXmlStreamReader &xml)
{
    const QString what = xml.error() == QXmlStreamReader::PrematureEndOfDocumentError
        ? u"файл оборван"_s
        : u"нарушена разметка XML"_s;
    return u"файл XML повреждён: %1 на строке %2, позиция %3; дальше он не прочитан"_s.arg(what)
        .arg(xml.lineNumber())
        .arg(xml.columnNumber());
}

// Made anew for each question, because the place and the feedback flag belong to one question; the
// stream and the report are the caller's and outlive it.
class QuestionReader
{
public:
    QuestionReader(QXmlStreamReader &xml, BankReport &report) : m_xml(xml), m_report(report) { }

    // At the start of a <question> that is no category; leaves the reader at its end.
    std::optional<DraftQuest> read(int number)
    {
        // Copied, since the type is compared again for answers further down, when the reader has
        // left this start tag and its attributes.
        const QString type = m_xml.attributes().value(u"type"_s).toString();
        // Taken before anything else is read, so that the line is that of the question's start
        // tag.
        m_place = u"вопрос %1, строка %2"_s.arg(number).arg(m_xml.lineNumber());
        if (type != u"multichoice"_s && type != u"truefalse"_s) {
            m_report.skip(m_place,
                u"вопрос типа «%1» не может быть взят: тест хранит только вопросы с выбором ответа"_s.arg(
                    typeName(type)));
            m_xml.skipCurrentElement();
            return std::nullopt;
        }
        DraftQuest draft;
        draft.place = m_place;
        // Children may come in any order. The loop ends at the question's end tag, but also on a
        // parse error, which is why the error is checked after it.
        while (m_xml.readNextStartElement()) {
            const auto name = m_xml.name();
            if (name == u"questiontext"_s)
                readQuestionText(draft);
            else if (name == u"defaultgrade"_s)
                draft.grade = numberOf(m_xml.readElementText());
            else if (name == u"answer"_s)
                draft.variants.append(readAnswer(type == u"truefalse"_s));
            else if (name == u"image_base64"_s)
                takePicture(m_xml.readElementText(), draft.picture);
            else if (name.endsWith(u"feedback"_s))
                noteFeedback(plainText());
            else
                m_xml.skipCurrentElement();
        }
        // A question cut off by broken XML is dropped rather than handed over half read;
        // readMoodleXml reports the error itself.
        if (m_xml.hasError())
            return std::nullopt;
        return draft;
    }

    // At the start of a category <question>: the category it names.
    QString readCategory()
    {
        QString category;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"category"_s)
                category = plainText();
            else
                m_xml.skipCurrentElement();
        }
        return category;
    }

private:
    // The view points into the current start tag's attributes, so callers copy it before moving
    // the reader.
    QStringView formatOfElement() const { return m_xml.attributes().value(u"format"_s); }

    // The <text> of the element the reader is in, reduced by the element's format; the reader ends
    // at the element's end. Embedded files go to `picture` when it is given and still empty.
    QString plainText(QByteArray *picture = nullptr)
    {
        const QString format = formatOfElement().toString();
        QString text;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"text"_s) {
                text = m_xml.readElementText();
            } else if (m_xml.name() == u"file"_s && picture) {
                // The encoding has to be looked up before readElementText, which moves on to the
                // end tag. A file in another encoding is still read through, to keep the stream in
                // step, and its data is dropped.
                const bool base64 = m_xml.attributes().value(u"encoding"_s) == u"base64"_s;
                const QString data = m_xml.readElementText();
                if (base64)
                    takePicture(data, *picture);
            } else {
                // Files land here too when no `picture` is given, as for feedback and categories.
                m_xml.skipCurrentElement();
            }
        }
        return plainOf(text, format);
    }

    // The first picture that decodes to any bytes wins, whether it came from a file in the
    // question text or from image_base64. One that decodes to nothing leaves `picture` empty, so
    // the next is tried; with three good pictures the first is kept and two notes are made.
    void takePicture(const QString &base64, QByteArray &picture)
    {
        if (picture.isEmpty())
            picture = QByteArray::fromBase64(base64.toLatin1());
        else
            m_report.note(m_place, u"взят только первый рисунок вопроса"_s);
    }

    void readQuestionText(DraftQuest &draft) { draft.text = plainText(&draft.picture); }

    DraftVariant readAnswer(bool trueFalse)
    {
        DraftVariant variant;
        // A fraction that cannot be read as a number counts as 0, which makes the variant a wrong
        // one.
        variant.percent = numberOf(m_xml.attributes().value(u"fraction"_s)).value_or(0);
        const QString format = formatOfElement().toString();
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"text"_s)
                variant.text = plainOf(m_xml.readElementText(), format);
            else if (m_xml.name() == u"feedback"_s)
                noteFeedback(plainText());
            else
                m_xml.skipCurrentElement();
        }
        // Only the wording is replaced here; which of the two is right still follows from the
        // fraction.
        if (trueFalse)
            variant.text
                = variant.text.compare(u"true"_s, Qt::CaseInsensitive) == 0 ? u"Верно"_s : u"Неверно"_s;
        return variant;
    }

    void noteFeedback(const QString &feedback)
    {
        // Moodle writes feedback elements even when they are blank, so only one with text is worth
        // a note, and only the first such in a question. Blank ones leave the flag unset, so a
        // later one with text is still noted.
        if (!feedback.isEmpty() && !m_feedbackNoted)
            m_report.note(m_place, u"отзывы к ответам отброшены"_s);
        m_feedbackNoted = m_feedbackNoted || !feedback.isEmpty();
    }

    QXmlStreamReader &m_xml;
    BankReport &m_report;
    // Set by read() alone; readCategory makes no notes of its own and does not need it.
    QString m_place;
    bool m_feedbackNoted = false;
};

// UTF-8 and bytes that say their encoding go to the reader as they are, which decodes them itself
// (a text given to it would be encoded to UTF-8 again); the rest is read as every other bank.
void addSource(QXmlStreamReader &xml, const QByteArray &bytes, BankReport &report)
{
    static const QRegularExpression declared(
        u"^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']*)"_s, QRegularExpression::CaseInsensitiveOption);
    // An XML declaration stands at the very start and is plain ASCII in the encodings this pattern
    // can match, so 200 bytes read as Latin-1 are enough to find it.
    const QRegularExpressionMatch found = declared.match(QString::fromLatin1(bytes.left(200)));
    // A declared UTF encoding is not taken at its word: a file that says UTF-8 but holds invalid
    // UTF-8 goes on to decodeText, while one that says windows-1251 is left to the reader.
    const bool otherEncoding
        = found.hasMatch() && !found.captured(1).startsWith(u"utf"_s, Qt::CaseInsensitive);
    if (otherEncoding || QByteArrayView(bytes).isValidUtf8()) {
        xml.addData(bytes);
        return;
    }
    SourceText source = decodeText(bytes);
    noteEncoding(source, report);
    xml.addData(source.text);
}

// A name is a short label: at most 60 characters of the first line, or the question's number when
// that line is blank.
QString questionName(const QString &text, int number)
{
    const QString firstLine = text.section(u'\n', 0, 0).trimmed();
    if (firstLine.isEmpty())
        return u"Вопрос %1"_s.arg(number);
    return firstLine.left(60);
}

void writeQuestion(QXmlStreamWriter &xml, const TQuest &quest, int number)
{
    const QString text = fromCp1251(quest.Text()).replace(u"\r\n"_s, u"\n"_s);
    xml.writeStartElement(u"question"_s);
    xml.writeAttribute(u"type"_s, u"multichoice"_s);
    xml.writeStartElement(u"name"_s);
    xml.writeTextElement(u"text"_s, questionName(text, number));
    xml.writeEndElement();
    xml.writeStartElement(u"questiontext"_s);
    xml.writeAttribute(u"format"_s, u"html"_s);
    // The picture is encoded before the text is written, since the HTML may refer to it only if
    // there is a file to embed.
    QByteArray png;
    if (!quest.Picture().isEmpty()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // A failed save may leave part of an image behind; clearing it makes both checks below
        // treat the question as having no picture.
        if (!quest.Picture().toImage().save(&buffer, "PNG"))
            png.clear();
    }
    const QString pictureName = u"picture%1.png"_s.arg(number);
    QString html = plainToHtml(text);
    // Moodle puts the embedded file's address in place of @@PLUGINFILE@@, so the name here must
    // equal the file element's name.
    if (!png.isEmpty())
        html += u"<p><img src=\"@@PLUGINFILE@@/%1\" alt=\"\"></p>"_s.arg(pictureName);
    xml.writeTextElement(u"text"_s, html);
    if (!png.isEmpty()) {
        xml.writeStartElement(u"file"_s);
        xml.writeAttribute(u"name"_s, pictureName);
        xml.writeAttribute(u"path"_s, u"/"_s);
        xml.writeAttribute(u"encoding"_s, u"base64"_s);
        xml.writeCharacters(QString::fromLatin1(png.toBase64()));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    const qint32 best = quest.MaxPoints();
    xml.writeTextElement(u"defaultgrade"_s, QString::number(best));
    // With a single choice the chosen variant's fraction alone sets the score, so several variants
    // may each carry the full 100 percent.
    xml.writeTextElement(u"single"_s, u"true"_s);
    xml.writeTextElement(u"shuffleanswers"_s, u"true"_s);
    xml.writeTextElement(u"answernumbering"_s, u"abc"_s);
    for (int v = 0; v < quest.AnswerCount(); ++v) {
        xml.writeStartElement(u"answer"_s);
        // Points are given relative to the best variant: 2 points where the best is 4 stand for 50
        // percent. Attributes have to be written before the element gets any content.
        xml.writeAttribute(u"fraction"_s, percentText(quest.GetPoints(v), best));
        xml.writeAttribute(u"format"_s, u"html"_s);
        xml.writeTextElement(
            u"text"_s, plainToHtml(fromCp1251(quest.GetAnswer(v)).replace(u"\r\n"_s, u"\n"_s)));
        xml.writeEndElement();
    }
    xml.writeEndElement();
}

} // namespace

void readMoodleXml(const QByteArray &bytes, BankReport &report, const DraftSink &take)
{
    QXmlStreamReader xml;
    addSource(xml, bytes, report);
    int number = 0;
    // Holds for the questions that follow until another category replaces it, and reaches the
    // report only once a question under it has been read.
    QString category;
    if (xml.readNextStartElement() && xml.name() == u"quiz"_s) {
        while (xml.readNextStartElement()) {
            if (xml.name() != u"question"_s) {
                xml.skipCurrentElement();
                continue;
            }
            QuestionReader reader(xml, report);
            if (xml.attributes().value(u"type"_s) == u"category"_s) {
                // Noted before readCategory moves the reader past the start tag.
                const QString place = linePlace(int(xml.lineNumber()));
                category = reader.readCategory();
                if (!category.isEmpty())
                    report.note(
                        place, u"категория «%1» не взята: тест не делится на категории"_s.arg(category));
                continue;
            }
            // The number goes up even for a question that is then skipped, but not for a category:
            // after a category and an essay, a multiple-choice question is number 2.
            if (auto draft = reader.read(++number)) {
                if (!category.isEmpty() && !report.categories.contains(category))
                    report.categories.append(category);
                if (!take(*draft))
                    return;
            }
        }
    } else if (!xml.hasError()) {
        // Only for well-formed input with another root element; broken input is left to the check
        // below, so it is reported once.
        report.skip(linePlace(int(xml.lineNumber())), u"это не вопросы Moodle: нет элемента quiz"_s);
    }
    // The loops above end the same way on an error as at a normal end, so the difference is told
    // here. Questions handed over before the break stay taken.
    if (xml.hasError())
        report.skip(linePlace(int(xml.lineNumber())), xmlProblem(xml));
}

QByteArray moodleXml(const TozmTest &test)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(u"quiz"_s);
    // Without a test name no category is written. The $course$/ prefix is Moodle's notation for a
    // category path within the course.
    if (!test.TestName().isEmpty()) {
        xml.writeStartElement(u"question"_s);
        xml.writeAttribute(u"type"_s, u"category"_s);
        xml.writeStartElement(u"category"_s);
        xml.writeTextElement(u"text"_s, u"$course$/"_s + fromCp1251(test.TestName()));
        xml.writeEndElement();
        xml.writeEndElement();
    }
    for (int i = 0; i < test.QuestCount(); ++i)
        writeQuestion(xml, test.GetQuest(i), i + 1);
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}
