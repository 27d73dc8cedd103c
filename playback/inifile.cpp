#include "playback/inifile.h"

#include "base/newfile.h"
#include "base/targetcheck.h"

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovra
{
namespace
{

// The settings now at path: empty when there are none yet; false when something other than
// a regular file is there or it cannot be read.
bool ReadCurrent(const QByteArray& path, QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    struct stat st {
    };
    QFile file;
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    if (ok)
        bytes = file.readAll();
    else
        ::close(fd);
    return ok;
}

} // namespace

bool ChangeIniFile(const QString& path, const std::function<void(QSettings&)>& change)
{
    const std::string target = QFile::encodeName(path).toStdString();
    if (!base::TargetProblem(target).empty())
        return false;
    QByteArray bytes;
    if (!ReadCurrent(QFile::encodeName(path), bytes))
        return false;
    // A folder of this process's own (mode 0700) holds the copy QSettings works on.
    const QTemporaryDir work;
    if (!work.isValid())
        return false;
    const QString copy = work.filePath(QStringLiteral("settings.ini"));
    {
        QFile f(copy);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return false;
    }
    {
        QSettings ini(copy, QSettings::IniFormat);
        change(ini);
        ini.sync();
        if (ini.status() != QSettings::NoError)
            return false;
    }
    QFile f(copy);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray changed = f.readAll();
    return base::WriteWholeFile(target, changed.constData(), size_t(changed.size()));
}

} // namespace tovra
