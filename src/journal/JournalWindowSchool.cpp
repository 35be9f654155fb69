/*
 * Builds the row of school server filters and switches the journal between folders and that
 * server. The fields are read into a query by schoolQuery, and each time they are applied a new
 * SchoolSource is made from that query and the stored settings. Both ways of opening end in
 * useSource, which replaces the current source, empties the model and starts reading again.
 */
#include "JournalWindow.h"

#include "CommandGuard.h"
#include "FolderSource.h"
#include "JournalModel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

// A date field at its least shows "любая": that end of the range is open.
const QDate AnyDate(2000, 1, 1);

QDateEdit *makeDateEdit(QWidget *parent, const QString &name)
{
    auto *edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(u"dd.MM.yyyy"_s);
    edit->setMinimumDate(AnyDate);
    // Qt shows this text whenever the field holds its minimum date, so 1 January 2000 stands for
    // an open end and cannot be chosen as a real bound.
    edit->setSpecialValueText(u"любая"_s);
    edit->setDate(AnyDate);
    return edit;
}

QLineEdit *makeTextFilter(QWidget *parent, const QString &name, const QString &placeholder)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    edit->setClearButtonEnabled(true);
    return edit;
}

// An invalid QDateTime stands for an open end. The shift in days lets one function serve both ends
// of the range.
QDateTime startOf(const QDateEdit &edit, int days)
{
    return edit.date() == AnyDate ? QDateTime() : edit.date().addDays(days).startOfDay();
}

} // namespace

QWidget *JournalWindow::createSchoolFilters(QWidget *parent)
{
    auto *filters = new QWidget(parent);
    filters->setObjectName(u"schoolFilters"_s);
    m_schoolTest = makeTextFilter(filters, u"schoolTest"_s, u"часть названия"_s);
    m_schoolStudent = makeTextFilter(filters, u"schoolStudent"_s, u"часть имени"_s);
    m_schoolComputer = makeTextFilter(filters, u"schoolComputer"_s, u"имя компьютера"_s);
    m_schoolFrom = makeDateEdit(filters, u"schoolFrom"_s);
    m_schoolUntil = makeDateEdit(filters, u"schoolUntil"_s);
    auto *show = new QPushButton(u"Пок&азать"_s, filters);
    show->setObjectName(u"schoolShow"_s);
    show->setToolTip(u"Прочитать со школьного сервера результаты, выбранные фильтрами (Enter)"_s);

    auto *row = new QHBoxLayout(filters);
    row->setContentsMargins(0, 0, 0, 0);
    // Tells these fields from the table's own filters below them.
    row->addWidget(new QLabel(u"На сервере:"_s, filters));
    row->addSpacing(6);
    const auto addField = [&](const QString &caption, QWidget *field, int stretch) {
        auto *label = new QLabel(caption, filters);
        // The buddy is what makes the letter marked with & in the caption move the focus to the
        // field.
        label->setBuddy(field);
        row->addWidget(label);
        row->addWidget(field, stretch);
    };
    addField(u"Т&ест:"_s, m_schoolTest, 2);
    addField(u"Тестируе&мый:"_s, m_schoolStudent, 2);
    addField(u"&Компьютер:"_s, m_schoolComputer, 2);
    addField(u"&С:"_s, m_schoolFrom, 0);
    addField(u"&по:"_s, m_schoolUntil, 0);
    row->addWidget(show);
    // Above the table's own filters, in the order they stand.
    setTabOrder(m_schoolUntil, show);
    // m_testFilter must exist before this method runs, as the tab order continues into it.
    setTabOrder(show, m_testFilter);

    // Enter in a text field asks the server again even if nothing changed, so it also works as a
    // reload.
    for (QLineEdit *edit : { m_schoolTest, m_schoolStudent, m_schoolComputer })
        connectGuarded(edit, &QLineEdit::returnPressed, this, [this] { applySchoolFilters(); });
    connectGuarded(show, &QPushButton::clicked, this, [this](bool) { applySchoolFilters(); });
    // A date field ends its editing on Enter and on leaving it: the server is asked again only
    // when the filters have changed.
    for (QDateEdit *edit : { m_schoolFrom, m_schoolUntil }) {
        connectGuarded(edit, &QDateEdit::editingFinished, this, [this] {
            const auto *school = qobject_cast<const SchoolSource *>(m_source);
            // The cast gives null while folders are the source, so a date field that ends its
            // editing then does not switch the journal back to the server.
            if (school && school->query() != schoolQuery())
                applySchoolFilters();
        });
    }
    return filters;
}

// The upper date is moved on by one day so that its whole day is covered: from 3 March until 5
// March gives the start of 3 March and the start of 6 March. Texts are trimmed, so a field of
// spaces counts as empty.
SchoolJournalQuery JournalWindow::schoolQuery() const
{
    return { m_schoolTest->text().trimmed(), m_schoolStudent->text().trimmed(),
        m_schoolComputer->text().trimmed(), startOf(*m_schoolFrom, 0), startOf(*m_schoolUntil, 1) };
}

void JournalWindow::openSchoolServer(const SchoolServerSettings &settings)
{
    // Stored before applySchoolFilters, which builds the source from this member.
    m_schoolServer = settings;
    m_schoolFilters->show();
    m_openFolders->setEnabled(true);
    m_openSchool->setEnabled(false);
    setWindowTitle(u"Журнал результатов: школьный сервер"_s);
    applySchoolFilters();
    m_schoolTest->setFocus();
}

void JournalWindow::openFolders()
{
    m_schoolFilters->hide();
    m_openFolders->setEnabled(false);
    m_openSchool->setEnabled(true);
    setWindowTitle(u"Журнал результатов"_s);
    useSource(new FolderSource(m_folders, this));
}

void JournalWindow::applySchoolFilters()
{
    useSource(new SchoolSource(m_schoolServer, schoolQuery(), this));
}

// Takes over a source that has not been started. The old one is deleted first, which also drops
// its connections, so it cannot add records to the emptied model. A callback still waiting for a
// result file is dropped with it, since that file was asked of the old source. The signals are
// connected before start(), or those emitted during it would be lost.
void JournalWindow::useSource(JournalSource *source)
{
    delete m_source;
    m_source = source;
    m_sourceFailure.clear();
    m_resultUse = {};
    m_model->clear();
    connectSource();
    m_source->start();
    updateStatus();
}
