/*
 * Shows Qt's modal dialogs and translates between the program's own requests and answers and Qt's
 * types. The file choosers that return a file name share one path: makeFileDialog sets up a dialog
 * on the heap, the picture chooser adds a preview to it, and runFileDialog runs and deletes it.
 * Cancelling gives an empty string from the file choosers, an empty optional from the font chooser
 * and false from the print dialog.
 */
#include "QtDialogs.h"

#include "FontChoice.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QMessageBox::Icon toQt(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::NoIcon:
        return QMessageBox::NoIcon;
    case Dialogs::Icon::Information:
        return QMessageBox::Information;
    case Dialogs::Icon::Warning:
        return QMessageBox::Warning;
    case Dialogs::Icon::Error:
        return QMessageBox::Critical;
    case Dialogs::Icon::Question:
        return QMessageBox::Question;
    }
    // Reached only by a value outside the enumerators above. With no default label in the switch,
    // the compiler can warn when a new icon is not handled.
    return QMessageBox::NoIcon;
}

// message() reads this table in both directions, so a button missing here would be neither shown
// nor reported as pressed.
constexpr std::pair<Dialogs::Button, QMessageBox::StandardButton> buttonPairs[] = {
    { Dialogs::Yes, QMessageBox::Yes },
    { Dialogs::No, QMessageBox::No },
    { Dialogs::Ok, QMessageBox::Ok },
    { Dialogs::Cancel, QMessageBox::Cancel },
};

// Message texts break lines with a carriage return; Qt's plain-text labels break on a line feed.
QString withLineFeeds(QString text)
{
    // Pairs go first; replacing single carriage returns first would turn each pair into two line
    // feeds and so add a blank line.
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    return text;
}

QFileDialog *makeFileDialog(
    QWidget *parent, const Dialogs::FileRequest &request, QFileDialog::AcceptMode mode)
{
    auto *dialog = new QFileDialog(parent, request.caption, request.directory, request.filter);
    dialog->setAcceptMode(mode);
    // Saving must accept a name that does not exist yet, while opening insists on an existing
    // file.
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setDefaultSuffix(request.defaultSuffix);
    // The filter is both input and output: it preselects an entry here, and runFileDialog writes
    // the final choice back.
    if (request.selectedFilter && !request.selectedFilter->isEmpty())
        dialog->selectNameFilter(*request.selectedFilter);
    return dialog;
}

// A pane beside the file list that shows the picture under the cursor, scaled to fit.
void addPicturePreview(QFileDialog *dialog)
{
    // A native dialog has no Qt layout to extend, so Qt's own widgets must be selected before the
    // layout is requested.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // If the layout is not a grid, the chooser still works, just without a preview.
    auto *layout = qobject_cast<QGridLayout *>(dialog->layout());
    if (!layout)
        return;
    constexpr int side = 200;
    auto *preview = new QLabel(dialog);
    preview->setObjectName(u"picturePreview"_s);
    preview->setFixedSize(side, side);
    preview->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    preview->setAlignment(Qt::AlignCenter);
    preview->setWordWrap(true);
    preview->setText(u"Просмотр рисунка"_s);
    // The index columnCount() is one past the last column, so the pane gets a new column at the
    // right and spans all existing rows.
    layout->addWidget(preview, 0, layout->columnCount(), layout->rowCount(), 1);
    dialog->resize(840, 460);
    QObject::connect(dialog, &QFileDialog::currentChanged, preview, [preview](const QString &path) {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        // Scaling is requested before decoding: 1960 x 980 is read as 196 x 98, while a picture
        // that already fits keeps its size. The box is square, so a quarter turn applied by the
        // automatic transform still fits. A format that does not report its size is read unscaled.
        if (size.isValid() && (size.width() > side - 4 || size.height() > side - 4))
            reader.setScaledSize(size.scaled(side - 4, side - 4, Qt::KeepAspectRatio));
        const QImage image = reader.read();
        if (image.isNull()) {
            preview->setPixmap(QPixmap());
            // Only an existing file that cannot be decoded is called no picture; a folder or an
            // empty path brings back the neutral caption.
            preview->setText(QFileInfo(path).isFile() ? u"Не изображение"_s : u"Просмотр рисунка"_s);
        } else {
            preview->setPixmap(QPixmap::fromImage(image));
        }
    });
}

QString runFileDialog(QFileDialog *dialog, const Dialogs::FileRequest &request)
{
    // Takes ownership, so the dialog is deleted on each way out instead of staying with its parent
    // until that is destroyed.
    const std::unique_ptr<QFileDialog> owner(dialog);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    // Written only after acceptance, so cancelling leaves the caller's filter as it was.
    if (request.selectedFilter)
        *request.selectedFilter = dialog->selectedNameFilter();
    return dialog->selectedFiles().constFirst();
}

} // namespace

Dialogs::Button QtDialogs::message(QWidget *parent, const Dialogs::Message &message)
{
    QMessageBox box(
        toQt(message.icon), message.caption, withLineFeeds(message.text), QMessageBox::NoButton, parent);
    // Messages quote names and texts from tests, results and other computers as they are.
    box.setTextFormat(Qt::PlainText);
    for (const auto &[ours, qt] : buttonPairs) {
        if (message.buttons.testFlag(ours)) {
            QPushButton *button = box.addButton(qt);
            if (ours == message.defaultButton)
                box.setDefaultButton(button);
        }
    }
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const auto &[ours, qt] : buttonPairs) {
        if (qt == pressed)
            return ours;
    }
    // Reached when the result matches no entry of the table. The answer is then a declining one,
    // Cancel if it was offered and otherwise No, so callers must expect No even where they did not
    // offer it.
    return message.buttons.testFlag(Dialogs::Cancel) ? Dialogs::Cancel : Dialogs::No;
}

QString QtDialogs::openFileName(QWidget *parent, const Dialogs::FileRequest &request)
{
    return runFileDialog(makeFileDialog(parent, request, QFileDialog::AcceptOpen), request);
}

QString QtDialogs::saveFileName(QWidget *parent, const Dialogs::FileRequest &request)
{
    return runFileDialog(makeFileDialog(parent, request, QFileDialog::AcceptSave), request);
}

QString QtDialogs::openPictureName(QWidget *parent, const Dialogs::FileRequest &request)
{
    QFileDialog *dialog = makeFileDialog(parent, request, QFileDialog::AcceptOpen);
    // A filter from the caller wins; otherwise one entry is built from the formats the image
    // plugins can read, in the form "*.bmp *.png".
    if (request.filter.isEmpty()) {
        QStringList patterns;
        for (const QByteArray &format : QImageReader::supportedImageFormats())
            patterns << u"*."_s + QString::fromLatin1(format);
        dialog->setNameFilter(u"Изображения ("_s + patterns.join(u' ') + u')');
    }
    addPicturePreview(dialog);
    return runFileDialog(dialog, request);
}

QString QtDialogs::existingDirectory(QWidget *parent, const QString &caption, const QString &start)
{
    return QFileDialog::getExistingDirectory(parent, caption, start);
}

std::optional<QFont> QtDialogs::font(QWidget *parent, const QFont &initial)
{
    // Qt's own chooser, the one whose names can be shown in Russian.
    QFontDialog chooser(fontAsInstalled(initial), parent);
    chooser.setOption(QFontDialog::DontUseNativeDialog);
    showInRussian(chooser);
    if (chooser.exec() != QDialog::Accepted)
        return std::nullopt;
    // Compares against the caller's font, not the installed substitute the chooser was opened on,
    // so that confirming without a change returns the original family.
    return fontChosen(initial, chooser.selectedFont());
}

bool QtDialogs::print(QWidget *parent, QPrinter &printer)
{
    // The choices go into the caller's printer object; the printing itself is left to the caller.
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}
