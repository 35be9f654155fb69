#pragma once

#include "SchoolServerSettings.h"

#include <QDialog>
#include <QFutureWatcher>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "Школьный сервер": where the results go besides the results folder. It says that no password is
// kept, and checks the connection on a thread of its own so the window never hangs on a server
// that does not answer.
class SchoolServerDialog final : public QDialog
{
    Q_OBJECT

public:
    explicit SchoolServerDialog(const SchoolServerSettings &settings, QWidget *parent = nullptr);
    ~SchoolServerDialog() override;

    SchoolServerSettings settings() const;

private:
    void checkConnection();
    void showCheck(const QString &text);

    QLineEdit *m_host;
    QSpinBox *m_port;
    QLineEdit *m_database;
    QLineEdit *m_user;
    QComboBox *m_sslMode;
    QPushButton *m_check;
    QLabel *m_checkResult;
    QFutureWatcher<QString> m_checking;
};
