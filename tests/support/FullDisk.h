#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sys/resource.h>

// A folder on a small file system of its own (a tmpfs mounted over a temporary folder), which
// fill() leaves without a free byte. Mounting needs the right to mount, as root has; where it is
// refused, isMounted() is false and refusal() says why.
class FullFileSystem
{
public:
    FullFileSystem();
    ~FullFileSystem();

    FullFileSystem(const FullFileSystem &) = delete;
    FullFileSystem &operator=(const FullFileSystem &) = delete;

    bool isMounted() const { return m_mounted; }
    QString refusal() const { return m_refusal; }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }

    // Takes the space left with a filler file; gives false when the space could not be used up.
    bool fill() const;

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
    QString m_refusal;
};

// While it lives, no file of this process can grow past `bytes`: a write beyond fails as it does on
// a full disk, with no right to mount needed.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();

    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_previous {};
    void (*m_previousHandler)(int) = nullptr;
};
