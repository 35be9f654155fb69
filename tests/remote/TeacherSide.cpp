// The teacher's side of a classroom session in a process of its own, for the tests that kill it
// in the middle: opens the remote testing window for the fixture's test on a free loopback port,
// starts the testing with the limit given, prints "port N web M code C" (the student programs' port,
// the browsers' port and the join code) and runs until it is killed.
//
//     teacher_side RESULTS-FOLDER MINUTES

#include "DirectoryEdit.h"
#include "MinutesEdit.h"
#include "RemoteServer.h"
#include "RemoteWindowFixture.h"
#include "WebTestServer.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

struct FixtureTest : RemoteWindowFixture
{
    using RemoteWindowFixture::fillTest;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // The program's data folder, where the session is kept, follows the program's name.
    QCoreApplication::setApplicationName(u"Ozmel"_s);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fputs("usage: teacher_side RESULTS-FOLDER MINUTES\n", stderr);
        return 2;
    }
    TozmTest test;
    FixtureTest::fillTest(test);
    TFRemTesting window(test, nullptr, RemoteTestingSetup { QHostAddress::LocalHost, 0, steadyNow, 0 });
    window.findChild<DirectoryEdit *>(u"DE"_s)->setText(arguments.at(1));
    window.findChild<QCheckBox *>(u"CheckBox1"_s)->setChecked(true);
    window.findChild<MinutesEdit *>(u"RxCalcEdit1"_s)->setValue(arguments.at(2).toInt());
    window.findChild<QAction *>(u"Ac_TStart"_s)->trigger();
    window.show();
    std::printf("port %d web %d code %s\n", int(window.server().serverPort()), int(window.webServer().port()),
        qPrintable(window.webServer().joinCode()));
    std::fflush(stdout);
    return QApplication::exec();
}
