#pragma once

#include <QHash>
#include <QWidget>

class QLabel;
class QPushButton;

// A screen of a few lines and one button: the waiting screen before the test and the last screen
// after it. The headline is large, the details below it plain, the note about the connection last.
// A screen reader is told the page's lines when it comes into view and each line that changes
// while it is in view, once; a line whose numbers alone change (a countdown) is not told again.
class StatusPage : public QWidget
{
    Q_OBJECT

public:
    StatusPage(const QString &buttonText, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setHeadline(const QString &headline);
    void setDetails(const QString &details);
    void setNote(const QString &note);

    QLabel *titleLabel() const { return m_title; }
    QLabel *headlineLabel() const { return m_headline; }
    QLabel *detailsLabel() const { return m_details; }
    QLabel *noteLabel() const { return m_note; }
    QPushButton *button() const { return m_button; }

Q_SIGNALS:
    void buttonClicked();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void showText(QLabel *label, const QString &text);
    // The lines that changed are told once the changes of one turn of the event loop are made.
    void scheduleAnnouncement();
    void announceChanges();

    QLabel *m_title;
    QLabel *m_headline;
    QLabel *m_details;
    QLabel *m_note;
    QPushButton *m_button;
    QHash<const QLabel *, QString> m_told; // what a screen reader was told of each line, without numbers
    bool m_announcementDue = false;
};
