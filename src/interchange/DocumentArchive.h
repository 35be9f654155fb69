#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct zip;

// The parts of a document kept as a zip archive (.docx, .odt), read from memory with libzip. A part
// is never read beyond `maxPartBytes`, whatever the archive claims of it.
class DocumentArchive
{
public:
    explicit DocumentArchive(const QByteArray &bytes);
    ~DocumentArchive();
    DocumentArchive(const DocumentArchive &) = delete;
    DocumentArchive &operator=(const DocumentArchive &) = delete;

    bool isOpen() const { return m_archive != nullptr; }
    bool contains(const QString &name) const;
    // The part's bytes; nothing when it is missing, damaged or too long.
    std::optional<QByteArray> part(const QString &name) const;

    static constexpr qint64 maxPartBytes = 256LL * 1024 * 1024;

private:
    QByteArray m_bytes; // the archive, which libzip reads in place
    zip *m_archive = nullptr;
};
