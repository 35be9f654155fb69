#pragma once

#include <QUrl>
#include <QWidget>

class QTextBrowser;

// The program's help: the Russian help document from the resources in a window of its own, with
// the contents, back and forward at hand. It stays open beside the window that owns it.
class HelpWindow : public QWidget
{
    Q_OBJECT

public:
    explicit HelpWindow(QWidget *owner);

    // The topic help opens at: the contents of the help document.
    static QUrl firstTopic();

    // Shows the window, brought to the front, at the first topic.
    void showFirstTopic();

private:
    QTextBrowser *m_browser;
};
