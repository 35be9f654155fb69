/*
 * Joins a line edit and a chooser button in one widget, and resolves directory paths against the
 * home folder. The field keeps its text as typed; absoluteFromHome() is a separate step for the
 * caller.
 */
#include "DirectoryEdit.h"

#include "CommandGuard.h"
#include "Dialogs.h"

#include <QBoxLayout>
#include <QDir>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

using namespace Qt::StringLiterals;

DirectoryEdit::DirectoryEdit(QWidget *parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_browse(new QToolButton(this))
{
    m_browse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    m_browse->setToolTip(u"Выбрать каталог"_s);
    m_browse->setAccessibleName(u"Выбрать каталог"_s);
    // Reached with Tab like the field, so the chooser needs no mouse.
    m_browse->setFocusPolicy(Qt::StrongFocus);
    // Focus given to this widget goes to the field.
    setFocusProxy(m_edit);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit);
    layout->addWidget(m_browse);

    connectGuarded(m_browse, &QToolButton::clicked, this, [this](bool) { browse(); });
}

QString DirectoryEdit::text() const
{
    return m_edit->text();
}

void DirectoryEdit::setText(const QString &text)
{
    m_edit->setText(text);
}

void DirectoryEdit::browse()
{
    const QString chosen = Dialogs::provider().existingDirectory(this, u"Выбор каталога"_s, text().trimmed());
    // A cancelled chooser gives an empty path, which must not wipe the text.
    if (!chosen.isEmpty())
        setText(chosen);
}

QString absoluteFromHome(const QString &path)
{
    // "~/tests" becomes the home path plus "/tests". "~anna" is not expanded but taken as a name
    // inside the home folder, and an absolute path keeps its place.
    if (path == u'~' || path.startsWith(u"~/"_s))
        return QDir::homePath() + path.sliced(1);
    return QDir::home().absoluteFilePath(path);
}
