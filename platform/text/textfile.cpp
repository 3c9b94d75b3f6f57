#include "platform/text/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/context.h"
#include "platform/error.h"

namespace platform::text {

namespace {

constexpr auto kCodePage = "windows-1251";

[[noreturn]] void fail(int err, const QString& path, bool reading = false) {
    using namespace errnum;
    switch (err) {
    case ENOENT:
        if (reading && QFileInfo(path).absoluteDir().exists())
            throw Error(FILE_NOT_FOUND, QStringLiteral("Файл не найден: ") + path);
        [[fallthrough]];
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
        throw Error(PATH_NOT_FOUND, QStringLiteral("Путь не найден: ") + path);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        throw Error(PERMISSION_DENIED, QStringLiteral("Нет доступа к файлу: ") + path);
    case EEXIST:
        throw Error(FILE_ALREADY_EXISTS, QStringLiteral("Файл уже существует: ") + path);
    default:
        throw Error(DEVICE_IO, QStringLiteral("Ошибка ввода-вывода (%1): %2")
                                   .arg(QString::fromLocal8Bit(std::strerror(err)), path));
    }
}

// Every operation on a file passes here first, so that tests can make the
// i-th of them fail.
void seam(const QString& path) {
    if (std::optional<FaultSeam::Fault> f = context().fileSeam.next())
        throw Error(f->number, f->description + QStringLiteral(": ") + path);
}

int openFile(const QString& path, int flags, bool reading = false) {
    if (path.isEmpty() || path.contains(QChar(0)))
        fail(EINVAL, path);
    seam(path);
    int fd;
    do {
        fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        fail(errno, path, reading);
    return fd;
}

void writeAll(int fd, const QByteArray& bytes, const QString& path) {
    seam(path);
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            fail(n < 0 ? errno : EIO, path);
        p += n;
        left -= n;
    }
}

// Closes in any case; throws what went wrong first.
void closeFile(int fd, const QString& path, bool sync) {
    try {
        seam(path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    const int syncErr = (sync && ::fsync(fd) != 0) ? errno : 0;
    const int closeErr = ::close(fd) != 0 && errno != EINTR ? errno : 0;
    if (syncErr)
        fail(syncErr, path);
    if (closeErr)
        fail(closeErr, path);
}

QByteArray joinLines(const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += encode1251(line);
        bytes += "\r\n";
    }
    return bytes;
}

}  // namespace

QByteArray encode1251(const QString& text) {
    // Opening the converter costs more than a line: one per thread, reset for each text.
    thread_local QStringEncoder enc(kCodePage);
    enc.resetState();
    QByteArray bytes = enc.encode(text);
    if (!enc.hasError())
        return bytes;
    // The converter marks what it cannot map with its own byte; go character
    // by character so that exactly those become "?".
    bytes.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        QStringEncoder one(kCodePage);
        const QByteArray b = one.encode(QStringView(text).mid(i, n));
        bytes += one.hasError() ? QByteArray("?") : b;
        i += n - 1;
    }
    return bytes;
}

QString decode1251(const QByteArray& bytes) {
    QStringDecoder dec(kCodePage);
    return dec.decode(bytes);
}

QString oneLine(const QString& text) {
    if (!text.contains(u'\r') && !text.contains(u'\n')) return text;
    QString t = text;
    return t.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
}

QString trimBlanks(const QString& text) {
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && text[b] == u' ') ++b;
    while (e > b && text[e - 1] == u' ') --e;
    return text.mid(b, e - b);
}

void appendLine(const QString& path, const QString& line) { appendLines(path, {line}); }

void appendLines(const QString& path, const QStringList& lines, bool durable) {
    const QByteArray bytes = joinLines(lines);
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    const bool existed = ::stat(name.constData(), &st) == 0;
    const int fd = openFile(path, O_WRONLY | O_APPEND | O_CREAT);
    const off_t before = ::fstat(fd, &st) == 0 ? st.st_size : 0;
    bool open = true;
    try {
        writeAll(fd, bytes, path);
        open = false;  // closeFile closes it whatever happens
        closeFile(fd, path, durable);
    } catch (...) {
        // A partial line would glue itself to the next one: the file goes
        // back to what it was (a file this call made goes away).
        if (!existed) {
            ::unlink(name.constData());
        } else {
            const int again = open ? fd : ::open(name.constData(), O_WRONLY | O_CLOEXEC);
            if (again >= 0) (void)::ftruncate(again, before);
            if (again >= 0 && again != fd) ::close(again);
        }
        if (open) ::close(fd);
        throw;
    }
}

void writeFileAtomic(const QString& path, const QStringList& lines) {
    const QString tmp = path + QStringLiteral(".tmp");
    try {
        TextWriter w(tmp);
        for (const QString& line : lines)
            w.writeLine(line);
        w.close();
        commitTemp(tmp, path);
    } catch (...) {
        ::unlink(QFile::encodeName(tmp).constData());
        throw;
    }
}

QStringList readLines(const QString& path) {
    const int fd = openFile(path, O_RDONLY, true);
    QByteArray bytes;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            fail(err, path, true);
        }
        if (n == 0)
            break;
        bytes.append(buf, n);
    }
    ::close(fd);
    QStringList lines = decode1251(bytes).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();  // the end of the last line, not an empty line
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return lines;
}

TextWriter::TextWriter(const QString& path)
    : path_(path), fd_(openFile(path, O_WRONLY | O_CREAT | O_TRUNC)) {}

TextWriter::~TextWriter() {
    if (fd_ >= 0)
        ::close(fd_);
}

void TextWriter::writeLine(const QString& line) { writeLines({line}); }

void TextWriter::writeLines(const QStringList& lines) {
    if (fd_ < 0)
        throw Error(errnum::DEVICE_IO, QStringLiteral("Файл уже закрыт: ") + path_);
    writeAll(fd_, joinLines(lines), path_);
}

void TextWriter::close() {
    if (fd_ < 0)
        return;
    const int fd = fd_;
    fd_ = -1;
    closeFile(fd, path_, true);
}

void commitTemp(const QString& tmpPath, const QString& finalPath, bool sync) {
    seam(finalPath);
    // rename() replaces an older file atomically: there is never a moment
    // without either the old or the new file.
    if (::rename(QFile::encodeName(tmpPath).constData(), QFile::encodeName(finalPath).constData()) != 0)
        fail(errno, finalPath);
    if (sync) syncFolder(QFileInfo(finalPath).absolutePath());
}

void syncFolder(const QString& folder) {
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace platform::text
