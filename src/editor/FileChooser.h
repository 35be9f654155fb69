#pragma once

#include "Dialogs.h"

#include <QObject>

class QWidget;

// A file chooser kept like a dialog component: its caption, filter, start folder and default
// suffix stay set between uses, and each use shows it through the dialog seam.
class FileChooser final : public QObject
{
    Q_OBJECT

public:
    enum class Kind { OpenFile, SaveFile, OpenPicture };

    FileChooser(Kind kind, const Dialogs::FileRequest &request, QWidget *parent);

    Kind kind() const { return m_kind; }
    const Dialogs::FileRequest &request() const { return m_request; }
    void setFilter(const QString &filter) { m_request.filter = filter; }
    void setDirectory(const QString &directory) { m_request.directory = directory; }

    // The chosen path, or an empty one when the user cancels. A file to be saved always ends in
    // the default suffix.
    QString choose() const;

private:
    QString withDefaultSuffix(const QString &path) const;

    Kind m_kind;
    Dialogs::FileRequest m_request;
    QWidget *m_parent;
};
