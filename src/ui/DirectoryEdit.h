#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// A text field for a directory with a button beside it that opens the folder chooser there.
class DirectoryEdit final : public QWidget
{
    Q_OBJECT

public:
    explicit DirectoryEdit(QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);

    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *browseButton() const { return m_browse; }

private:
    void browse();

    QLineEdit *const m_edit;
    QToolButton *const m_browse;
};

// A directory path as the user means it wherever the program is started next: "~" is the home
// folder, and a relative path is taken from there too.
QString absoluteFromHome(const QString &path);
