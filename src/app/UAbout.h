#pragma once

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;

// The addresses behind the three links of the About window. An empty address shows no link.
struct AboutLinks
{
    QString homePage;
    QString contactMail;
    QString supportMail;

    // The addresses this build was configured with.
    static AboutLinks ofBuild();
};

// The About window, which also serves as the splash while the program starts.
class TFAbout : public QDialog
{
    Q_OBJECT

public:
    explicit TFAbout(const AboutLinks &links = AboutLinks::ofBuild(), QWidget *parent = nullptr);

    // Shows the window as the splash: at once, not modally, with its OK button disabled.
    void showAsSplash();
    // Handles events until the splash time, counted from the window's creation, is over.
    void waitForSplashTime();

    // The splash stays until its time is over: Esc and the close box wait for it too.
    void reject() override;

private:
    QLabel *addLink(const QString &name, const QString &address);
    void Label5Click();
    void Label6Click();
    void Label2Click();

    AboutLinks m_links;
    bool m_isSplash = false;

    QFrame *Bevel1; // the sunken frame around the texts
    QLabel *Im1; // the logo
    QLabel *RxLabel1; // "Vetra", the maker
    QLabel *RLl; // "Ozmel", the product
    QLabel *Label1; // the version
    QLabel *Label3; // "Домашняя страница"
    QLabel *Label4; // "Техническая поддержка"
    QLabel *Label5; // link to the home page
    QLabel *Label6; // link to the contact mail
    QLabel *Label2; // link to the support mail
    QPushButton *BitBtn1; // OK
    QTimer *Tm1; // the splash time
};

// Shows a fresh About window modally, with no owner, and destroys it when it closes.
void ShowAbout();
