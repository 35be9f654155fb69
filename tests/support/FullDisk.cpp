/*
 * Makes writes run out of room, either on a 64 KB tmpfs that fill() stuffs or under a file size
 * limit on the whole process. Both take effect in the constructor and are undone by the
 * destructor. A refused mount is kept as text for the test to report.
 */
#include "FullDisk.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/mount.h>

using namespace Qt::StringLiterals;

FullFileSystem::FullFileSystem()
{
    if (!m_folder.isValid()) {
        m_refusal = u"no temporary folder"_s;
        return;
    }
    const QByteArray target = QFile::encodeName(m_folder.path());
    if (::mount("tmpfs", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0)
        m_mounted = true;
    else
        m_refusal = u"a small file system cannot be mounted here: "_s
            + QString::fromLocal8Bit(std::strerror(errno));
}

FullFileSystem::~FullFileSystem()
{
    // Detached before m_folder is destroyed, and even while files on it are open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
}

bool FullFileSystem::fill() const
{
    QFile filler(m_folder.filePath(u"filler"_s));
    // Unbuffered, so each write reaches the file system and its result shows whether space is
    // left.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(1024, 'f');
    while (filler.write(block) > 0) { }
    // Smaller pieces take what a whole block could not.
    while (filler.write(block.constData(), 1) > 0) { }
    return true;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    // By default SIGXFSZ would end the process; ignored, it lets the write fail with EFBIG.
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &m_previous);
    rlimit limited = m_previous;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit()
{
    // The limit goes first, so that no write meets it with the signal's old action back.
    setrlimit(RLIMIT_FSIZE, &m_previous);
    std::signal(SIGXFSZ, m_previousHandler);
}
