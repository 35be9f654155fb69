// Test cases that misuse the test support on purpose. tst_testsupport runs them one by one and checks
// that each fails as it should; they are not a suite of their own.
#include "ScriptedDialogs.h"
#include "WhenShown.h"

#include <QDialog>
#include <QTest>

namespace {

int staleActs = 0;

} // namespace

class SupportCases : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dialogThatNeverOpens()
    {
        ScriptedDialogs dialogs;
        whenShown<QDialog>([](QDialog &dialog) {
            ++staleActs;
            dialog.accept();
        });
    }

    void laterDialogIsNotTakenByAnEndedWait()
    {
        ScriptedDialogs dialogs;
        bool answered = false;
        whenShown<QDialog>([&](QDialog &dialog) {
            answered = true;
            dialog.accept();
        });
        QDialog dialog;
        dialog.exec();
        QVERIFY(answered);
        QCOMPARE(staleActs, 0);
    }

    void unusedAnswer()
    {
        ScriptedDialogs dialogs;
        dialogs.answerMessage(Dialogs::Ok);
    }

    void unexpectedMessage()
    {
        ScriptedDialogs dialogs;
        Dialogs::warning(nullptr, QStringLiteral("нежданное"));
    }

    void waitWithoutProvider()
    {
        whenShown<QDialog>([](QDialog &dialog) { dialog.accept(); });
    }
};

QTEST_MAIN(SupportCases)

#include "supportcases.moc"
