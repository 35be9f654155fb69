#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>

// Runs `act` on the modal dialog of type Dialog as soon as its modal loop runs; `act` must close it.
// A dialog left open is closed and fails the test, so a forgotten answer cannot hang the run.
template<typename Dialog> void whenShown(std::function<void(Dialog &)> act)
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act)] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        act(*dialog);
        if (dialog->isVisible()) {
            dialog->reject();
            QFAIL("the dialog was left open");
        }
    });
    poll->start(0);
}
