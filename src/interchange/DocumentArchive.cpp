/*
 * Opens a zip archive held in memory and hands out its parts by name; an archive that fails to
 * open behaves as one without parts.
 */
#include "DocumentArchive.h"

#include <zip.h>

DocumentArchive::DocumentArchive(const QByteArray &bytes) : m_bytes(bytes)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source
        = zip_source_buffer_create(m_bytes.constData(), zip_uint64_t(m_bytes.size()), 0, &error);
    // An opened archive owns the source and frees it itself; after a failed opening it is still
    // ours to free.
    if (source) {
        m_archive = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!m_archive)
            zip_source_free(source);
    }
    zip_error_fini(&error);
}

DocumentArchive::~DocumentArchive()
{
    if (m_archive)
        zip_discard(m_archive);
}

bool DocumentArchive::contains(const QString &name) const
{
    return m_archive && zip_name_locate(m_archive, name.toUtf8().constData(), 0) >= 0;
}

std::optional<QByteArray> DocumentArchive::part(const QString &name) const
{
    if (!m_archive)
        return std::nullopt;
    zip_file_t *file = zip_fopen(m_archive, name.toUtf8().constData(), 0);
    if (!file)
        return std::nullopt;
    // Read in pieces up to the limit: the size an archive states is a claim, not a fact.
    constexpr qint64 piece = 1 << 16;
    QByteArray bytes;
    bool complete = false;
    // One more read follows a part of exactly `maxPartBytes`, to see its end; a longer part leaves
    // the loop incomplete and gives nothing, as does a read error.
    while (bytes.size() <= maxPartBytes) {
        const qsizetype before = bytes.size();
        bytes.resize(before + piece);
        const zip_int64_t read = zip_fread(file, bytes.data() + before, zip_uint64_t(piece));
        bytes.resize(before + std::max<zip_int64_t>(read, 0));
        if (read <= 0) {
            complete = read == 0;
            break;
        }
    }
    zip_fclose(file);
    if (!complete)
        return std::nullopt;
    return bytes;
}
