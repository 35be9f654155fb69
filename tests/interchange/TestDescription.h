#pragma once

#include "Cp1251.h"
#include "UGenOzmel.h"

#include <QStringList>

// A test as one line per question, "text | variant=points | …", line breaks shown as "/", so that
// a table row can say what an import must give.
inline QStringList describe(const TozmTest &test)
{
    const auto shown = [](const QByteArray &stored) {
        return fromCp1251(stored).replace(QStringLiteral("\r\n"), QStringLiteral("/"));
    };
    QStringList lines;
    for (int i = 0; i < test.QuestCount(); ++i) {
        const TQuest &quest = test.GetQuest(i);
        QStringList parts { shown(quest.Text()) };
        for (int v = 0; v < quest.AnswerCount(); ++v)
            parts.append(shown(quest.GetAnswer(v)) + u'=' + QString::number(quest.GetPoints(v)));
        lines.append(parts.join(QStringLiteral(" | ")));
    }
    return lines;
}
