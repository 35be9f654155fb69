#pragma once

#include <QDialog>

class DirectoryEdit;
class QLabel;
class QPushButton;

// The directories dialog: the tests directory and the results directory. It closes with OK only
// when both exist, creating them when the user agrees, and files can be written into the results one.
class TFNastr final : public QDialog
{
    Q_OBJECT

public:
    explicit TFNastr(QWidget *parent = nullptr);

    QLabel *const Label1; // "Каталог с тестами"
    DirectoryEdit *const DE1; // the tests directory
    QLabel *const Label2; // "Каталог с результатами тестирования"
    DirectoryEdit *const DE2; // the results directory
    QPushButton *const BitBtn1; // OK
    QPushButton *const BitBtn2; // Отмена
private:
    void BitBtn1Click();
    bool directoryPasses(DirectoryEdit *edit, const QString &emptyWarning);
};
