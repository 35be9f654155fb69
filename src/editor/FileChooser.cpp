#include "FileChooser.h"

#include <QFileInfo>
#include <QWidget>

using namespace Qt::StringLiterals;

FileChooser::FileChooser(Kind kind, const Dialogs::FileRequest &request, QWidget *parent)
    : QObject(parent), m_kind(kind), m_request(request), m_parent(parent)
{
}

QString FileChooser::choose() const
{
    Dialogs::Provider &dialogs = Dialogs::provider();
    QWidget *window = m_parent->window();
    switch (m_kind) {
    case Kind::OpenFile:
        return dialogs.openFileName(window, m_request);
    case Kind::SaveFile:
        return withDefaultSuffix(dialogs.saveFileName(window, m_request));
    case Kind::OpenPicture:
        return dialogs.openPictureName(window, m_request);
    }
    return {};
}

QString FileChooser::withDefaultSuffix(const QString &path) const
{
    // The file dialog adds the suffix only to a name without a dot, so "Физика 9.1" would be
    // stored without it and never listed by the open dialog.
    const QString suffix = u'.' + m_request.defaultSuffix;
    if (path.isEmpty() || m_request.defaultSuffix.isEmpty() || path.endsWith(suffix, Qt::CaseInsensitive))
        return path;
    const QString completed = path + suffix;
    // The dialog asked about replacing the name it was given, not about this one.
    if (QFileInfo::exists(completed)
        && !Dialogs::confirm(
            m_parent->window(), u"Файл «%1» уже существует.\rЗаменить его?"_s.arg(completed)))
        return {};
    return completed;
}
