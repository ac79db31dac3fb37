#include "IndexFileReader.h"

#include <QFileInfo>

#include <cstring>

namespace tarnwick {

namespace {
constexpr qsizetype chunkSize = 256 * 1024;
}

bool IndexFileReader::open(const QString &path)
{
    close();
    name_ = path;
    const QFileInfo info(path);
    auto fail = [&](const QString &problem) {
        error_ = QStringLiteral("The index file '%1' cannot be read: %2.").arg(path, problem);
        return false;
    };
    if (!info.exists())
        return fail(QStringLiteral("it does not exist"));
    if (info.isDir())
        return fail(QStringLiteral("it is a directory"));
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly))
        return fail(file_.errorString());
    return open(&file_, path);
}

bool IndexFileReader::open(QIODevice *device, const QString &name)
{
    if (device != &file_)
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
    buffer_.clear();
    start_ = 0;
    eof_ = false;
    failed_ = false;
    error_.clear();
    utf8_.resetState();
}

bool IndexFileReader::isOpen() const
{
    return device_ != nullptr;
}

// Appends the next chunk to the buffer; false at the end or on an error.
bool IndexFileReader::fill()
{
    if (eof_ || failed_ || !device_)
        return false;
    if (start_ > 0) {
        buffer_.remove(0, start_);
        start_ = 0;
    }
    const qsizetype had = buffer_.size();
    buffer_.resize(had + chunkSize);
    const qint64 got = device_->read(buffer_.data() + had, chunkSize);
    buffer_.resize(had + qMax<qint64>(got, 0));
    if (got < 0) {
        failed_ = true;
        error_ = QStringLiteral("The index file '%1' cannot be read after byte %2: %3.")
                     .arg(name_)
                     .arg(position_ + had)
                     .arg(device_->errorString());
        return false;
    }
    if (got == 0)
        eof_ = true;
    return got > 0;
}

bool IndexFileReader::readLine(QString &line)
{
    line.clear();
    if (!device_) {
        error_ = QStringLiteral("The index file is not open.");
        return false;
    }
    // Bytes after start_ already searched for LF; fill() may move the buffer.
    qsizetype searched = 0;
    const char *end = nullptr;
    for (;;) {
        const char *from = buffer_.constData() + start_ + searched;
        end = static_cast<const char *>(
            std::memchr(from, '\n', size_t(buffer_.size() - start_ - searched)));
        if (end)
            break;
        searched = buffer_.size() - start_;
        if (!fill()) {
            if (failed_)
                return false;
            break; // last line without a line end
        }
    }
    const char *begin = buffer_.constData() + start_;
    const qsizetype taken = end ? end - begin + 1 : buffer_.size() - start_;
    qsizetype length = end ? end - begin : taken;
    if (end && length > 0 && begin[length - 1] == '\r')
        --length;
    decode(begin, length, line);
    start_ += taken;
    position_ += taken;
    if (start_ == buffer_.size())
        fill(); // so that atEnd() knows; an error shows at the next read
    return true;
}

void IndexFileReader::decode(const char *data, qsizetype size, QString &line)
{
    bool ascii = true;
    for (qsizetype i = 0; i < size && ascii; ++i)
        ascii = static_cast<unsigned char>(data[i]) < 0x80;
    if (ascii) {
        line = QString::fromLatin1(data, size);
        return;
    }
    utf8_.resetState();
    // Stateless: a sequence cut off at the line's end is an error, not kept for later.
    QString decoded = utf8_(QByteArrayView(data, size));
    line = utf8_.hasError() ? QString::fromLatin1(data, size) : std::move(decoded);
}

bool IndexFileReader::atEnd() const
{
    return !device_ || (eof_ && start_ == buffer_.size());
}

qint64 IndexFileReader::position() const
{
    return position_;
}

qint64 IndexFileReader::size() const
{
    return size_;
}

} // namespace tarnwick
