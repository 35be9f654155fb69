#pragma once

#include "ScriptedDialogs.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

// Runs `act` on the modal dialog of type Dialog as soon as its modal loop runs; `act` must close it.
// The wait belongs to the test's ScriptedDialogs and ends with it: a dialog that never opened fails
// the test, and nothing of the wait is left to act on a later test's dialog. A dialog left open is
// closed and fails the test, so a forgotten answer cannot hang the run.
template<typename Dialog> void whenShown(std::function<void(Dialog &)> act, CallSite where = {})
{
    ScriptedDialogs *scope = ScriptedDialogs::current();
    if (!scope) {
        QTest::qFail("whenShown needs a ScriptedDialogs in the test, with which its wait ends", where.file,
            where.line);
        // The test has failed; the dialog it is about to open is still closed, so the run goes on.
        auto *closer = new QTimer(qApp);
        QObject::connect(closer, &QTimer::timeout, closer, [closer] {
            if (auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
                dialog->reject();
                closer->deleteLater();
            }
        });
        closer->start(0);
        QTimer::singleShot(10000, closer, &QObject::deleteLater);
        return;
    }
    auto poll = std::make_unique<QTimer>();
    QTimer *timer = poll.get();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act = std::move(act)] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        act(*dialog);
        if (dialog->isVisible()) {
            dialog->reject();
            QFAIL("the dialog was left open");
        }
    });
    timer->start(0);
    scope->addWindowWait(std::move(poll), Dialog::staticMetaObject.className(), where);
}
