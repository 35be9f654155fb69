#pragma once

#include <QByteArray>
#include <QList>

class TozmTest;
class WebSession;

// The test as the page receives it: texts and pictures, never the points. Each piece is made into
// JSON once, when the window opens, so that handing the test to a student only puts the pieces
// in that student's order.
class WebTestContent
{
public:
    explicit WebTestContent(const TozmTest &test);

    // {"t":"test","name":…,"questions":[{"text":…,"picture":"data:image/png;base64,…","answers":[…]}]}
    // in the session's order; a question without a picture has no "picture".
    QByteArray testMessage(const WebSession &session) const;
    qint64 size() const { return m_size; }

private:
    struct Question
    {
        QByteArray text;
        QByteArray picture; // empty when the question has none
        QList<QByteArray> answers;
    };

    QByteArray m_name;
    QList<Question> m_questions;
    qint64 m_size = 0;
};

// A text as a JSON string literal, quotes included.
QByteArray jsonString(const QString &text);
