/*
 * Builds the Russian sentence for a failed file operation: the action picks the template, the path
 * fills it, and the system's reason, translated where it is recognised, follows after a colon.
 */
#include "FileFailure.h"

#include <QDir>

#include <cerrno>
#include <utility>

using namespace Qt::StringLiterals;

QString russianSystemReason(const QString &systemReason)
{
    // Qt gives the system's reasons in English whatever the language of the desktop; they are
    // recognised by the texts Qt makes of the error numbers.
    static const std::pair<int, QString> russian[] = {
        { ENOSPC, u"нет места на устройстве"_s },
        { EDQUOT, u"превышена дисковая квота"_s },
        { EFBIG, u"файл слишком велик"_s },
        { EACCES, u"нет прав доступа"_s },
        { EPERM, u"операция не разрешена"_s },
        { EROFS, u"файловая система доступна только для чтения"_s },
        { ENOENT, u"нет такого файла или каталога"_s },
        { ENOTDIR, u"часть пути не является каталогом"_s },
        { EISDIR, u"это каталог"_s },
        { ENAMETOOLONG, u"слишком длинное имя файла"_s },
        { EMFILE, u"открыто слишком много файлов"_s },
        { EBUSY, u"устройство или файл заняты"_s },
        { EIO, u"ошибка ввода-вывода"_s },
    };
    const QString reason = systemReason.trimmed();
    // The empty result makes fileFailureMessage leave out the colon as well.
    if (reason.isEmpty() || reason == u"Unknown error"_s)
        return {};
    for (const auto &[code, text] : russian) {
        // The text to compare with is asked of Qt for each number, so it follows the wording of
        // the system the program runs on.
        if (reason.compare(qt_error_string(code), Qt::CaseInsensitive) == 0)
            return text;
    }
    return reason;
}

QString fileFailureMessage(FileAction action, const QString &path, const QString &systemReason)
{
    QString message;
    // With no default branch, a compiler can warn when a new action has no template.
    switch (action) {
    case FileAction::Create:
        message = u"Не могу создать файл «%1»"_s;
        break;
    case FileAction::Open:
        message = u"Не могу открыть файл «%1»"_s;
        break;
    case FileAction::WriteTest:
        message = u"Не могу записать тест в файл «%1»"_s;
        break;
    case FileAction::Write:
        message = u"Не могу записать файл «%1»"_s;
        break;
    }
    message = message.arg(QDir::toNativeSeparators(path));
    const QString reason = russianSystemReason(systemReason);
    // The reason is appended after the path is filled in, so a "%1" inside it stays as it is.
    return reason.isEmpty() ? message : message + u": "_s + reason;
}
