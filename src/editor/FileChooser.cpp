#include "FileChooser.h"

#include <QWidget>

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
        return dialogs.saveFileName(window, m_request);
    case Kind::OpenPicture:
        return dialogs.openPictureName(window, m_request);
    }
    return {};
}
