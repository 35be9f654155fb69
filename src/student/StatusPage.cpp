/*
 * Shows up to four lines of text above a button and passes their changes on to a screen reader.
 * Each setter goes through showText(), which hides an empty line and, on a visible page, schedules
 * announceChanges() for a later turn of the event loop. That compares the lines with m_told, the
 * digit-free texts recorded last time, and raises one alert for those that differ.
 */
#include "StatusPage.h"

#include "PageLayout.h"
#include "ScreenReaderAlerts.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel *makeLabel(QWidget *parent, const QString &name, qreal scale, bool bold)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

// What of a line is told: a line whose numbers alone change (the countdown to the next attempt
// to connect) is the same news, not told again every second.
QString newsOf(QString line)
{
    // "через 15 с" and "через 9 с" both shrink to the same text, so the comparison in
    // announceChanges() finds no change.
    return line.remove(QRegularExpression(u"[0-9]+"_s));
}

// A line as a sentence of its own when it is read after others.
QString asSentence(const QString &line)
{
    static const QString ends = u".!?…"_s;
    // back() needs a line that is not empty, which announceChanges() checks first. "Ожидание
    // теста" gets a full stop; a line ending in "…" stays as it is.
    return ends.contains(line.back()) ? line : line + u'.';
}

} // namespace

StatusPage::StatusPage(const QString &buttonText, QWidget *parent)
    : QWidget(parent),
      m_title(makeLabel(this, u"titleLabel"_s, 1.3, true)),
      m_headline(makeLabel(this, u"headlineLabel"_s, 1.6, true)),
      m_details(makeLabel(this, u"detailsLabel"_s, 1.1, false)),
      m_note(makeLabel(this, u"noteLabel"_s, 1.0, false)),
      m_button(new QPushButton(buttonText, this))
{
    m_title->setStyleSheet(u"color: #1030a0"_s);
    m_note->setStyleSheet(u"color: #b00000"_s);
    m_button->setObjectName(u"pageButton"_s);
    m_button->setAutoDefault(true);

    auto *box = new QWidget(this);
    box->setMinimumWidth(560);
    box->setMaximumWidth(760);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setSpacing(14);
    boxLayout->addWidget(m_title);
    boxLayout->addWidget(m_headline);
    boxLayout->addWidget(m_details);
    boxLayout->addWidget(m_note);
    boxLayout->addSpacing(10);
    boxLayout->addWidget(m_button, 0, Qt::AlignHCenter);

    centreBoxOnPage(this, box);

    for (QLabel *label : { m_title, m_headline, m_details, m_note })
        label->hide();
    connect(m_button, &QPushButton::clicked, this, &StatusPage::buttonClicked);
}

void StatusPage::showText(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
    // A hidden page schedules nothing here, because showEvent() does so when the page appears.
    if (isVisible())
        scheduleAnnouncement();
}

void StatusPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    scheduleAnnouncement();
}

void StatusPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Shown again, the page is told whole again.
    m_told.clear();
}

void StatusPage::scheduleAnnouncement()
{
    // exchange() returns the old flag, so several setters called in a row queue a single timer.
    if (std::exchange(m_announcementDue, true))
        return;
    // With the page as its context, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, &StatusPage::announceChanges);
}

void StatusPage::announceChanges()
{
    // Cleared before the visibility check; otherwise a page hidden in the meantime could never
    // schedule again.
    m_announcementDue = false;
    if (!isVisible())
        return;
    QStringList news;
    for (const QLabel *label : { m_title, m_headline, m_details, m_note }) {
        const QString text = label->text();
        if (!text.isEmpty() && m_told.value(label) != newsOf(text))
            news << asSentence(text);
        // Empty lines are recorded too, so a note that vanishes and later returns with the same
        // words is told again.
        m_told.insert(label, newsOf(text));
    }
    if (!news.isEmpty())
        ScreenReaderAlerts::raise(this, news.join(u' '));
}

void StatusPage::setTitle(const QString &title)
{
    showText(m_title, title);
}

void StatusPage::setHeadline(const QString &headline)
{
    showText(m_headline, headline);
}

void StatusPage::setDetails(const QString &details)
{
    showText(m_details, details);
}

void StatusPage::setNote(const QString &note)
{
    showText(m_note, note);
}
