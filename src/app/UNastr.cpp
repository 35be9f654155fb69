#include "UNastr.h"

#include "CommandGuard.h"
#include "DialogFrame.h"
#include "Dialogs.h"
#include "DirectoryEdit.h"
#include "tezUtils.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace {

// Tried rather than looked up in the permissions, which say nothing of read-only file systems.
bool canCreateFilesIn(const QString &directory)
{
    QTemporaryFile probe(directory + u"/.ozmel-XXXXXX"_s);
    return probe.open();
}

} // namespace

TFNastr::TFNastr(QWidget *parent)
    : QDialog(parent),
      Label1(new QLabel(u"Каталог с тестами"_s, this)),
      DE1(new DirectoryEdit(this)),
      Label2(new QLabel(u"Каталог с результатами тестирования"_s, this)),
      DE2(new DirectoryEdit(this)),
      BitBtn1(new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), u"OK"_s, this)),
      BitBtn2(new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), u"Отмена"_s, this))
{
    setObjectName(u"FNastr"_s);
    setWindowTitle(u"Настройки"_s);
    setWindowFlags(FixedDialogFrame);
    Label1->setObjectName(u"Label1"_s);
    DE1->setObjectName(u"DE1"_s);
    Label2->setObjectName(u"Label2"_s);
    DE2->setObjectName(u"DE2"_s);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    BitBtn2->setObjectName(u"BitBtn2"_s);

    BitBtn1->setDefault(true);
    // Screen readers name each field by its label; the label stands beside the field's box, not
    // its text line, so the line takes the label's text as its name.
    Label1->setBuddy(DE1);
    Label2->setBuddy(DE2);
    DE1->lineEdit()->setAccessibleName(Label1->text());
    DE2->lineEdit()->setAccessibleName(Label2->text());

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(BitBtn1);
    buttonRow->addWidget(BitBtn2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(DE1);
    layout->addWidget(Label2);
    layout->addWidget(DE2);
    layout->addSpacing(6);
    layout->addLayout(buttonRow);

    // The window keeps one size, grown only where its texts need more room.
    setFixedSize(QSize(463, 137).expandedTo(sizeHint()));

    connectGuarded(BitBtn1, &QPushButton::clicked, this, [this](bool) { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFNastr::BitBtn1Click()
{
    // The results directory is looked at only once the tests directory has passed.
    if (!directoryPasses(DE1, u"Не выбран каталог для тестов!"_s)
        || !directoryPasses(DE2, u"Не выбран каталог для записи результатов тестирования!"_s))
        return;
    if (!canCreateFilesIn(DE2->text())) {
        Dialogs::warning(this,
            u"Нет права записи в каталог \"%1\".\rРезультаты тестирования в нём сохранить не удастся."_s.arg(
                DE2->text()));
        DE2->setFocus();
        return;
    }
    accept();
}

bool TFNastr::directoryPasses(DirectoryEdit *edit, const QString &emptyWarning)
{
    QString path = edit->text().trimmed();
    if (path.isEmpty()) {
        Dialogs::warning(this, emptyWarning);
        edit->setFocus();
        return false;
    }
    path = absoluteFromHome(path);
    // One final separator goes; the root directory keeps its only one.
    if (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    // The box shows, and the caller takes, exactly the path that was checked.
    edit->setText(path);

    if (QFileInfo(path).isDir())
        return true;
    if (!Dialogs::confirm(this, u"Каталог \"%1\" не существует.\rВы хотите создать его?"_s.arg(path)))
        return false;
    if (!CreateDirPath(path)) {
        Dialogs::error(this, u"Не могу создать каталог!"_s);
        return false;
    }
    return true;
}
