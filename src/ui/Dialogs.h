#pragma once

#include <QFlags>
#include <QFont>
#include <QString>

#include <optional>

class QPrinter;
class QWidget;

// The one way the program shows message boxes and file, picture, folder and font choosers.
// Production code uses the Qt implementation; tests install a scripted one.
namespace Dialogs {

enum class Icon { NoIcon, Information, Warning, Error, Question };

enum Button { NoButton = 0x0, Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8 };
Q_DECLARE_FLAGS(Buttons, Button)

struct Message
{
    QString caption;
    QString text; // a carriage return starts a new line
    Icon icon = Icon::NoIcon;
    Buttons buttons = Ok;
    Button defaultButton = NoButton; // NoButton: the first of the buttons
};

struct FileRequest
{
    QString caption;
    QString directory; // the folder to start in, or a file in it to propose
    QString filter; // "description (*.ext)", several separated by ";;"
    QString defaultSuffix;
    // When given: the filter shown first, if it is not empty, and then the one the user chose.
    QString *selectedFilter = nullptr;
};

class Provider
{
public:
    virtual ~Provider() = default;

    // Gives the button pressed; Cancel (or No without Cancel) when the box is closed otherwise.
    virtual Button message(QWidget *parent, const Message &message) = 0;
    // The choosers give an empty path, or no font, when the user cancels.
    virtual QString openFileName(QWidget *parent, const FileRequest &request) = 0;
    virtual QString saveFileName(QWidget *parent, const FileRequest &request) = 0;
    virtual QString openPictureName(QWidget *parent, const FileRequest &request) = 0;
    virtual QString existingDirectory(QWidget *parent, const QString &caption, const QString &start) = 0;
    virtual std::optional<QFont> font(QWidget *parent, const QFont &initial) = 0;
    // The print chooser sets up the printer; true when the user chose to print. A provider without
    // one answers as if it were cancelled.
    virtual bool print(QWidget *parent, QPrinter &printer);
};

Provider &provider();
// Makes the provider current; nullptr restores the Qt dialogs. The provider is not owned.
void install(Provider *provider);

Button ask(QWidget *parent, const Message &message);
// The three boxes by purpose: "Предупреждение", "Ошибка" with OK, "Подтверждение" with Yes and No.
void warning(QWidget *parent, const QString &text);
void error(QWidget *parent, const QString &text);
bool confirm(QWidget *parent, const QString &text);

} // namespace Dialogs

Q_DECLARE_OPERATORS_FOR_FLAGS(Dialogs::Buttons)
