#pragma once

#include "ChildNamed.h"
#include "Cp1251.h"
#include "FormatGrid.h"
#include "UFrTestEdit.h"

#include <QApplication>
#include <QTest>

#include <memory>

// Driving the editor frame in tests as a teacher would: on screen, by clicks and typed keys.

inline QByteArray cp1251(const QString &text)
{
    return toCp1251(text).value();
}

// A frame on screen, active, so keys and clicks reach it as they reach a teacher's window.
inline std::unique_ptr<TFrTestEdit> shownFrame()
{
    auto frame = std::make_unique<TFrTestEdit>();
    frame->resize(900, 640);
    frame->show();
    frame->activateWindow();
    if (!QTest::qWaitForWindowActive(frame.get()))
        qWarning("the frame's window did not become active");
    return frame;
}

// The two tables, found by their names as every other part of the frame is.
inline TTEZFormatStringGrid *questionsTable(const TFrTestEdit &frame)
{
    return childNamed<TTEZFormatStringGrid>(frame, QStringLiteral("sg_q"));
}

inline TTEZFormatStringGrid *answersTable(const TFrTestEdit &frame)
{
    return childNamed<TTEZFormatStringGrid>(frame, QStringLiteral("sg_a"));
}

inline void clickCell(TTEZFormatStringGrid *grid, int column, int row)
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellRect(column, row).center());
}

// Types the text where the focus is, one key press per character, as the keyboard delivers it.
inline void type(const QString &text)
{
    for (const QChar character : text)
        QTest::sendKeyEvent(
            QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(character), Qt::NoModifier);
}
