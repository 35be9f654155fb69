#include "GuardedApplication.h"
#include "ProgramRandom.h"
#include "QtTranslations.h"
#include "ScreenFit.h"
#include "Settings.h"
#include "StudentJournal.h"
#include "StudentOptions.h"
#include "StudentSession.h"
#include "StudentWindow.h"

#include <QIcon>

using namespace Qt::StringLiterals;

int main(int argc, char **argv)
{
    // Read before the application takes its own options out of the command line: the X11 platform
    // claims --name for itself.
    const QStringList arguments = StandardOptions::argumentsOf(argc, argv);
    const StandardOptions &standardOptions = StudentOptions::standardOptions();
    if (const std::optional<int> status = standardOptions.answer(arguments))
        return *status;
    StudentOptions options;
    if (const std::optional<QString> refusal = StudentOptions::parse(arguments, options))
        return standardOptions.usageError(*refusal);
    if (const std::optional<int> status = standardOptions.refuseWithoutDisplay(arguments))
        return *status;

    GuardedApplication application(argc, argv);
    // The student program's own settings and data folder, apart from the teacher's program.
    QCoreApplication::setOrganizationName(u"tez"_s);
    QCoreApplication::setApplicationName(u"ozmel-student"_s);
    // The viewer keeps its font in the settings store: on a student computer that is the student
    // program's own file, never the teacher's.
    Settings::useApplication(u"ozmel-student"_s);
    // The installed desktop entry (its id is the Wayland app id) and icon theme name the program's
    // windows.
    QGuiApplication::setDesktopFileName(u"ru.tez.OzmelStudent"_s);
    QGuiApplication::setWindowIcon(QIcon::fromTheme(u"ozmel-student"_s));

    installQtTranslations();
    randomize();

    StudentSession session { StudentJournal(StudentJournal::defaultPath()) };
    StudentWindow window(session, StudentJournal(StudentJournal::defaultPath()));
    fitToScreen(window, QSize(800, 600));
    window.show();
    window.start(options);
    return GuardedApplication::exec();
}
