#include "IndexFileReader.h"

#include <cerrno>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwick {

namespace {
constexpr qsizetype chunkSize = 256 * 1024;

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// What a path that is not a regular file is, for the reader's error text.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("it is a directory");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a named pipe (FIFO), not a regular file");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not a regular file");
    if (S_ISCHR(mode))
        return QStringLiteral("it is a character device, not a regular file");
    if (S_ISBLK(mode))
        return QStringLiteral("it is a block device, not a regular file");
    return QStringLiteral("it is not a regular file");
}

qint64 mtimeNs(const struct stat &st)
{
    return qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}
} // namespace

bool IndexFileReader::open(const QString &path)
{
    close();
    name_ = path;
    auto failOpen = [&](const QString &problem) {
        error_ = QStringLiteral("The index file '%1' cannot be read: %2.").arg(path, problem);
        return false;
    };
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::stat(native.constData(), &st) != 0)
        return failOpen(errno == ENOENT ? QStringLiteral("it does not exist") : systemError(errno));
    // A FIFO, socket or device is never opened: open() would wait for a writer
    // or reach hardware.
    if (!S_ISREG(st.st_mode))
        return failOpen(kindOf(st.st_mode));
    // Without O_NONBLOCK a FIFO put in the file's place after the look above
    // would still make open() wait.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failOpen(systemError(errno));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const QString problem = S_ISREG(st.st_mode) ? systemError(errno) : kindOf(st.st_mode);
        ::close(fd);
        return failOpen(problem);
    }
    if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file_.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failOpen(file_.errorString());
    }
    watched_ = true;
    fileDevice_ = st.st_dev;
    fileInode_ = st.st_ino;
    fileMtimeNs_ = mtimeNs(st);
    device_ = &file_;
    size_ = st.st_size;
    return true;
}

bool IndexFileReader::open(QIODevice *device, const QString &name)
{
    close();
    name_ = name;
    device_ = device;
    size_ = device->size();
    return true;
}

void IndexFileReader::close()
{
    if (file_.isOpen())
        file_.close();
    device_ = nullptr;
    size_ = 0;
    position_ = 0;
    readTotal_ = 0;
    lineNumber_ = 0;
    watched_ = false;
    buffer_.clear();
    start_ = 0;
    eof_ = false;
    failed_ = false;
    started_ = false;
    inflater_.reset();
    compressed_.clear();
    fileEnded_ = false;
    inflated_ = 0;
    marks_.clear();
    pending_.clear();
    error_.clear();
    utf8_.resetState();
}

bool IndexFileReader::isOpen() const
{
    return device_ != nullptr;
}

bool IndexFileReader::fail(const QString &text)
{
    failed_ = true;
    error_ = text;
    return false;
}

// Why the file is no longer the one opened, as it was then; empty while it
// is. The bytes of a read are trusted only when a look after it finds
// nothing changed.
QString IndexFileReader::changeSinceOpen() const
{
    if (!watched_)
        return {};
    struct stat now;
    if (::fstat(file_.handle(), &now) != 0)
        return QStringLiteral("The index file '%1' cannot be read after byte %2: %3.")
            .arg(name_, QString::number(readTotal_), systemError(errno));
    if (now.st_size < size_)
        return QStringLiteral("The index file '%1' was cut short while it was read: it had %2 bytes when the import began and has %3 now.")
            .arg(name_, QString::number(size_), QString::number(qint64(now.st_size)));
    if (now.st_size != size_)
        return QStringLiteral("The index file '%1' was changed while it was read: it had %2 bytes when the import began and has %3 now.")
            .arg(name_, QString::number(size_), QString::number(qint64(now.st_size)));
    // Written to again at the same size: only the time says so.
    if (mtimeNs(now) != fileMtimeNs_)
        return QStringLiteral("The index file '%1' was changed while it was read: it was written to again at the same size of %2 bytes (its modification time changed).")
            .arg(name_, QString::number(size_));
    struct stat there;
    if (::stat(QFile::encodeName(name_).constData(), &there) != 0) {
        if (errno == ENOENT)
            return QStringLiteral("The index file '%1' was removed or renamed while it was read.").arg(name_);
        return QStringLiteral("The index file '%1' cannot be found again while it was read: %2.")
            .arg(name_, systemError(errno));
    }
    if (there.st_dev != fileDevice_ || there.st_ino != fileInode_)
        return QStringLiteral("The index file '%1' was replaced by another file while it was read.").arg(name_);
    return {};
}

// Reads bytes of the file as it was opened: -1 with `error`, 0 at its end.
qint64 IndexFileReader::readFile(char *to, qint64 max, QString &error)
{
    const qint64 got = device_->read(to, max);
    if (got < 0) {
        error = QStringLiteral("The index file '%1' cannot be read after byte %2: %3.")
                    .arg(name_, QString::number(readTotal_), device_->errorString());
        return -1;
    }
    if (got == 0) {
        // Ended before the size it had: cut short after the last look.
        if (watched_ && readTotal_ < size_) {
            error = changeSinceOpen();
            if (error.isEmpty())
                error = QStringLiteral("The index file '%1' was cut short while it was read: it had %2 bytes when the import began and ended after %3.")
                            .arg(name_, QString::number(size_), QString::number(readTotal_));
            return -1;
        }
        return 0;
    }
    readTotal_ += got;
    error = changeSinceOpen();
    return error.isEmpty() ? got : -1; // the bytes may be of the changed file
}

// The first read says whether the file is compressed.
bool IndexFileReader::startReading()
{
    started_ = true;
    QString error;
    buffer_.resize(chunkSize);
    qsizetype have = 0;
    // A device may hand out fewer bytes than asked for; the magic needs two.
    while (have < 2) {
        const qint64 got = readFile(buffer_.data() + have, chunkSize - have, error);
        if (got < 0) {
            buffer_.resize(have);
            return fail(error);
        }
        if (got == 0)
            break;
        have += got;
    }
    buffer_.resize(have);
    const bool namedGzip = name_.endsWith(QStringLiteral(".gz"), Qt::CaseInsensitive);
    if (GzipInflater::hasMagic(buffer_)) {
        inflater_ = std::make_unique<GzipInflater>();
        compressed_.swap(buffer_);
        buffer_.clear();
        inflater_->setInput(compressed_.constData(), compressed_.size());
        marks_ = {Mark{0, 0}};
        return inflateMore();
    }
    if (namedGzip) {
        // The beginning of the magic and no more: a cut download.
        if (have == 0 || (have == 1 && quint8(buffer_[0]) == 0x1f))
            return fail(QStringLiteral("The index file '%1' cannot be read: its gzip-compressed data ends part way, after %2 bytes: the file is cut short.")
                            .arg(name_, QString::number(have)));
        return fail(QStringLiteral("The index file '%1' cannot be read: its name ends in .gz, but it does not hold gzip-compressed data.")
                        .arg(name_));
    }
    if (have == 0) {
        eof_ = true;
        return false;
    }
    return true;
}

// Appends the next piece of inflated text to the buffer; false at the end
// or on an error. An error found after some text comes at the next call, so
// that the whole lines before it are read first.
bool IndexFileReader::inflateMore()
{
    auto failInflating = [this] {
        return QStringLiteral("The index file '%1' cannot be read: its gzip-compressed data %2.")
            .arg(name_, inflater_->lastError());
    };
    const qsizetype had = buffer_.size();
    buffer_.resize(had + chunkSize);
    qsizetype made = 0;
    QString error;
    while (made < chunkSize) {
        made += inflater_->inflate(buffer_.data() + had + made, chunkSize - made);
        if (inflater_->failed()) {
            error = failInflating();
            break;
        }
        if (inflater_->inputLeft() > 0)
            continue;
        if (fileEnded_) {
            if (!inflater_->finish())
                error = failInflating();
            break;
        }
        compressed_.resize(chunkSize / 2);
        const qint64 got = readFile(compressed_.data(), compressed_.size(), error);
        if (got < 0)
            break;
        compressed_.resize(got);
        inflater_->setInput(compressed_.constData(), compressed_.size());
        fileEnded_ = got == 0;
    }
    buffer_.resize(had + made);
    inflated_ += made;
    marks_.append(Mark{inflated_, inflater_->consumed()});
    if (!error.isEmpty()) {
        if (made == 0)
            return fail(error);
        pending_ = error;
        return true;
    }
    if (made == 0) {
        eof_ = true;
        return false;
    }
    return true;
}

// Appends the next chunk to the buffer; false at the end or on an error.
bool IndexFileReader::fill()
{
    if (eof_ || failed_ || !device_)
        return false;
    if (!pending_.isEmpty())
        return fail(pending_);
    if (start_ > 0) {
        buffer_.remove(0, start_);
        start_ = 0;
    }
    if (!started_)
        return startReading();
    if (inflater_)
        return inflateMore();
    const qsizetype had = buffer_.size();
    buffer_.resize(had + chunkSize);
    QString error;
    const qint64 got = readFile(buffer_.data() + had, chunkSize, error);
    buffer_.resize(had + qMax<qint64>(got, 0));
    if (got < 0)
        return fail(error);
    if (got == 0) {
        eof_ = true;
        return false;
    }
    return true;
}

bool IndexFileReader::readLine(QString &line)
{
    // The caller's string is filled again line after line: its buffer stays.
    line.resize(0);
    if (!device_) {
        error_ = QStringLiteral("The index file is not open.");
        return false;
    }
    if (failed_)
        return false;
    if (lineNumber_ == 0 && position_ == 0) {
        // A byte-order mark says how the file is encoded; it is not text.
        while (buffer_.size() - start_ < 3 && fill()) {
        }
        if (failed_)
            return false;
        if (QByteArrayView(buffer_).sliced(start_).startsWith("\xef\xbb\xbf")) {
            start_ += 3;
            position_ += 3;
        }
    }
    // Bytes after start_ known to hold no line end; fill() may move the buffer.
    qsizetype searched = 0;
    qsizetype length = 0; // of the line, without its end
    qsizetype taken = 0;  // with its end
    for (;;) {
        const char *begin = buffer_.constData() + start_;
        const qsizetype avail = buffer_.size() - start_;
        const char *from = begin + searched;
        const size_t rest = size_t(avail - searched);
        const char *lf = static_cast<const char *>(std::memchr(from, '\n', rest));
        const char *cr =
            static_cast<const char *>(std::memchr(from, '\r', lf ? size_t(lf - from) : rest));
        if (cr) {
            const qsizetype at = cr - begin;
            if (at + 1 < avail) {
                length = at;
                taken = at + (begin[at + 1] == '\n' ? 2 : 1);
                break;
            }
            // The CR is the last byte in hand: an LF may follow it.
            searched = at;
            if (!fill()) {
                if (failed_)
                    return false;
                length = at;
                taken = at + 1;
                break;
            }
            continue;
        }
        if (lf) {
            length = lf - begin;
            taken = length + 1;
            break;
        }
        searched = avail;
        if (searched > maxLineBytes)
            break; // too long; no need to read on to its end
        if (!fill()) {
            if (failed_)
                return false;
            length = taken = avail; // last line without a line end
            break;
        }
    }
    if (length > maxLineBytes || searched > maxLineBytes)
        return fail(QStringLiteral("The index file '%1' cannot be read: line %2 is longer than %3 bytes, the most an index line may hold.")
                        .arg(name_, QString::number(lineNumber_ + 1),
                             QString::number(maxLineBytes)));
    decode(buffer_.constData() + start_, length, line);
    start_ += taken;
    position_ += taken;
    ++lineNumber_;
    while (marks_.size() > 1 && marks_[1].text <= position_)
        marks_.removeFirst();
    if (start_ == buffer_.size())
        fill(); // so that atEnd() knows; an error shows at the next read
    return true;
}

namespace {
void widenLatin1(const char *data, qsizetype size, char16_t *out)
{
    for (qsizetype i = 0; i < size; ++i)
        out[i] = static_cast<unsigned char>(data[i]);
}

// Widens bytes while they are ASCII (and a few past the first that is not);
// returns how many of them are.
qsizetype widenAscii(const char *data, qsizetype size, char16_t *out)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
        if (const int high = _mm_movemask_epi8(bytes))
            return i + __builtin_ctz(unsigned(high));
    }
#endif
    for (; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        if (byte >= 0x80)
            return i;
        out[i] = byte;
    }
    return size;
}
} // namespace

void IndexFileReader::decode(const char *data, qsizetype size, QString &line)
{
    // Written into the line's own buffer, which keeps its room from the line
    // before: no allocation a line.
    line.resize(size);
    char16_t *out = reinterpret_cast<char16_t *>(line.data());
    const qsizetype ascii = widenAscii(data, size, out);
    if (ascii == size)
        return;
    // Each byte of UTF-8 makes at most one UTF-16 unit: the room is enough.
    utf8_.resetState();
    // Stateless: a sequence cut off at the line's end is an error, not kept for later.
    const QChar *end = utf8_.appendToBuffer(line.data() + ascii, QByteArrayView(data + ascii, size - ascii));
    if (!utf8_.hasError()) {
        line.resize(end - line.constData());
        return;
    }
    widenLatin1(data + ascii, size - ascii, out + ascii);
}

bool IndexFileReader::atEnd() const
{
    return !device_ || (eof_ && start_ == buffer_.size());
}

qint64 IndexFileReader::position() const
{
    if (!inflater_)
        return position_;
    // Between the reads of the file that made the text on either side of
    // position_, as if each read's text came evenly from its bytes.
    qsizetype i = 0;
    while (i + 1 < marks_.size() && marks_[i + 1].text <= position_)
        ++i;
    if (i + 1 >= marks_.size())
        return marks_.value(i).file;
    const Mark &a = marks_[i];
    const Mark &b = marks_[i + 1];
    return a.file + qint64(double(b.file - a.file) * double(position_ - a.text) / double(b.text - a.text));
}

qint64 IndexFileReader::size() const
{
    return size_;
}

} // namespace tarnwick
