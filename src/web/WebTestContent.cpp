/*
 * Turns the test's texts and pictures into pieces of JSON once, in the constructor, so that
 * testMessage only has to join them in a session's order. The pieces hold no points, so the
 * message does not give them away.
 */
#include "WebTestContent.h"

#include "Cp1251.h"
#include "UGenOzmel.h"
#include "WebSession.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>

QByteArray jsonString(const QString &text)
{
    // A JSON document holds an array or an object, so the text is wrapped in an array, which also
    // escapes it, and the two brackets are cut off again.
    const QByteArray array = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

namespace {

// Browsers do not all show BMP; PNG they all do.
QByteArray pictureDataUrl(const BmpPicture &picture)
{
    if (picture.isEmpty())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // An empty result, here as for no picture, makes testMessage leave the key out.
    if (!picture.toImage().save(&buffer, "PNG"))
        return {};
    return "\"data:image/png;base64," + png.toBase64() + '"';
}

} // namespace

WebTestContent::WebTestContent(const TozmTest &test) : m_name(jsonString(fromCp1251(test.TestName())))
{
    m_questions.reserve(test.QuestCount());
    for (int index = 0; index < test.QuestCount(); ++index) {
        const TQuest &source = test.GetQuest(index);
        Question question { jsonString(fromCp1251(source.Text())), pictureDataUrl(source.Picture()), {} };
        m_size += question.text.size() + question.picture.size();
        for (int variant = 0; variant < source.AnswerCount(); ++variant) {
            question.answers.append(jsonString(fromCp1251(source.GetAnswer(variant))));
            m_size += question.answers.constLast().size() + 1;
        }
        m_questions.append(std::move(question));
    }
}

QByteArray WebTestContent::testMessage(const WebSession &session) const
{
    QByteArray message;
    // Only a guess that saves reallocations: the fixed text around one question takes at most 34
    // bytes, within the 40.
    message.reserve(m_size + 64 + 40 * m_questions.size());
    message += "{\"t\":\"test\",\"name\":" + m_name + ",\"questions\":[";
    for (int position = 0; position < session.questionCount(); ++position) {
        const Question &question = m_questions.at(session.questionAt(position));
        if (position > 0)
            message += ',';
        message += "{\"text\":" + question.text;
        if (!question.picture.isEmpty())
            message += ",\"picture\":" + question.picture;
        message += ",\"answers\":[";
        const QList<int> &order = session.variantOrder(position);
        for (int shown = 0; shown < order.size(); ++shown) {
            if (shown > 0)
                message += ',';
            // With the order 2, 0, 1 the test's answer 2 is written first, and takeAnswer knows it
            // as variant 0.
            message += question.answers.at(order.at(shown));
        }
        message += "]}";
    }
    message += "]}";
    return message;
}
