#include "MoodleXml.h"

#include "BankText.h"
#include "BankWeights.h"
#include "Cp1251.h"
#include "PlainMarkup.h"
#include "UGenOzmel.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

using namespace Qt::StringLiterals;

namespace {

QString plainOf(const QString &text, const QString &format)
{
    if (format == u"html"_s)
        return htmlToPlain(text);
    if (format == u"markdown"_s)
        return markdownToPlain(text);
    return text.trimmed();
}

class QuestionReader
{
public:
    QuestionReader(QXmlStreamReader &xml, BankReport &report) : m_xml(xml), m_report(report) { }

    // At the start of a <question>; leaves the reader at its end.
    std::optional<DraftQuest> read(int number)
    {
        const QString type = m_xml.attributes().value(u"type"_s).toString();
        m_place = u"вопрос %1, строка %2"_s.arg(number).arg(m_xml.lineNumber());
        if (type == u"category"_s) {
            readCategory();
            return std::nullopt;
        }
        if (type != u"multichoice"_s && type != u"truefalse"_s) {
            m_report.skip(m_place,
                u"вопрос типа «%1» не может быть взят: тест хранит только вопросы с выбором ответа"_s.arg(
                    type));
            m_xml.skipCurrentElement();
            return std::nullopt;
        }
        DraftQuest draft;
        draft.place = m_place;
        while (m_xml.readNextStartElement()) {
            const auto name = m_xml.name();
            if (name == u"questiontext"_s)
                readQuestionText(draft);
            else if (name == u"defaultgrade"_s)
                draft.grade = numberOf(m_xml.readElementText());
            else if (name == u"answer"_s)
                draft.variants.append(readAnswer(type == u"truefalse"_s));
            else if (name.endsWith(u"feedback"_s))
                noteFeedback(plainText(u"html"_s));
            else
                m_xml.skipCurrentElement();
        }
        if (m_xml.hasError())
            return std::nullopt;
        return draft;
    }

private:
    void readCategory()
    {
        QString category;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"category"_s)
                category = plainText({});
            else
                m_xml.skipCurrentElement();
        }
        if (!category.isEmpty())
            m_report.note(m_place, u"категория «%1» не взята: тест не делится на категории"_s.arg(category));
    }

    // The <text> of the element the reader is in, reduced by the element's format; the reader ends
    // at the element's end. Embedded files go to `picture` when it is given and still empty.
    QString plainText(const QString &defaultFormat, QByteArray *picture = nullptr)
    {
        const QString format = m_xml.attributes().hasAttribute(u"format"_s)
            ? m_xml.attributes().value(u"format"_s).toString()
            : defaultFormat;
        QString text;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"text"_s) {
                text = m_xml.readElementText();
            } else if (m_xml.name() == u"file"_s && picture) {
                const bool base64 = m_xml.attributes().value(u"encoding"_s) == u"base64"_s;
                const QByteArray data = m_xml.readElementText().toLatin1();
                if (base64 && picture->isEmpty())
                    *picture = QByteArray::fromBase64(data);
                else if (base64)
                    m_report.note(m_place, u"взят только первый рисунок вопроса"_s);
            } else {
                m_xml.skipCurrentElement();
            }
        }
        return plainOf(text, format);
    }

    void readQuestionText(DraftQuest &draft) { draft.text = plainText(u"html"_s, &draft.picture); }

    DraftVariant readAnswer(bool trueFalse)
    {
        DraftVariant variant;
        variant.percent = numberOf(m_xml.attributes().value(u"fraction"_s)).value_or(0);
        const QString format = m_xml.attributes().hasAttribute(u"format"_s)
            ? m_xml.attributes().value(u"format"_s).toString()
            : u"plain_text"_s;
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == u"text"_s)
                variant.text = plainOf(m_xml.readElementText(), format);
            else if (m_xml.name() == u"feedback"_s)
                noteFeedback(plainText(u"html"_s));
            else
                m_xml.skipCurrentElement();
        }
        if (trueFalse)
            variant.text
                = variant.text.compare(u"true"_s, Qt::CaseInsensitive) == 0 ? u"Верно"_s : u"Неверно"_s;
        return variant;
    }

    void noteFeedback(const QString &feedback)
    {
        if (!feedback.isEmpty() && !m_feedbackNoted)
            m_report.note(m_place, u"отзывы к ответам отброшены"_s);
        m_feedbackNoted = m_feedbackNoted || !feedback.isEmpty();
    }

    QXmlStreamReader &m_xml;
    BankReport &m_report;
    QString m_place;
    bool m_feedbackNoted = false;
};

// Bytes that neither are UTF-8 nor say their encoding are code page 1251.
void addSource(QXmlStreamReader &xml, const QByteArray &bytes)
{
    static const QRegularExpression declaresEncoding(u"^\\s*<\\?xml[^>]*encoding\\s*="_s);
    if (isUtf8(bytes) || declaresEncoding.match(QString::fromLatin1(bytes.left(200))).hasMatch())
        xml.addData(bytes);
    else
        xml.addData(decodeSource(bytes));
}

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
    QByteArray png;
    if (!quest.Picture().isEmpty()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!quest.Picture().toImage().save(&buffer, "PNG"))
            png.clear();
    }
    const QString pictureName = u"picture%1.png"_s.arg(number);
    QString html = plainToHtml(text);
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
    xml.writeTextElement(u"single"_s, u"true"_s);
    xml.writeTextElement(u"shuffleanswers"_s, u"true"_s);
    xml.writeTextElement(u"answernumbering"_s, u"abc"_s);
    for (int v = 0; v < quest.AnswerCount(); ++v) {
        xml.writeStartElement(u"answer"_s);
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
    addSource(xml, bytes);
    int number = 0;
    if (xml.readNextStartElement() && xml.name() == u"quiz"_s) {
        while (xml.readNextStartElement()) {
            if (xml.name() != u"question"_s) {
                xml.skipCurrentElement();
                continue;
            }
            if (auto draft = QuestionReader(xml, report).read(++number))
                take(*draft);
        }
    } else if (!xml.hasError()) {
        report.skip(linePlace(int(xml.lineNumber())), u"это не вопросы Moodle: нет элемента quiz"_s);
    }
    if (xml.hasError())
        report.skip(linePlace(int(xml.lineNumber())),
            u"файл XML повреждён (%1), дальше он не прочитан"_s.arg(xml.errorString()));
}

QByteArray moodleXml(const TozmTest &test)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(u"quiz"_s);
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
