#pragma once

#include "Dialogs.h"

// The dialog seam over Qt's own modal dialogs; their nested event loops keep timers and sockets going.
class QtDialogs final : public Dialogs::Provider
{
public:
    Dialogs::Button message(QWidget *parent, const Dialogs::Message &message) override;
    QString openFileName(QWidget *parent, const Dialogs::FileRequest &request) override;
    QString saveFileName(QWidget *parent, const Dialogs::FileRequest &request) override;
    QString openPictureName(QWidget *parent, const Dialogs::FileRequest &request) override;
    QString existingDirectory(QWidget *parent, const QString &caption, const QString &start) override;
    std::optional<QFont> font(QWidget *parent, const QFont &initial) override;
    bool print(QWidget *parent, QPrinter &printer) override;
};
