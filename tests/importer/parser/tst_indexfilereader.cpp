/*
 * Runs IndexFileReader over files built in a temporary directory and checks the lines it hands
 * out, its size and position, and the exact wording of its errors. Data rows give the bytes with
 * the lines and error expected, and one shared check takes them through open(), readAll() and the
 * calls that follow, once plain and once gzip-compressed. The other tests make the open fail, let
 * a device fail part way, or alter the file on disk between the first line and the rest. That
 * order matters: the reader must have begun on the old file before the change is made.
 */
#include "../GzipData.h"
#include "ReadLines.h"

#include "importer/IndexFileReader.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// Gives the file the modification time `when` and leaves its bytes alone; false when the file
// cannot be opened or the time cannot be set.
bool setModified(const QString &path, const QDateTime &when)
{
    // QFile sets times only on an open file. ReadWrite keeps the contents, where WriteOnly alone
    // would empty the file.
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

// Serves `good` bytes, then fails every read.
class FailingDevice : public QIODevice {
public:
    // `good` must not be more than the size of `data`, because readData() copies up to that point
    // without looking at the size again.
    FailingDevice(QByteArray data, qint64 good) : data_(std::move(data)), good_(good) {}
    // Reports the whole of the data, also the part that readData() will refuse to serve, so the
    // size gives no hint of the coming failure.
    qint64 size() const override { return data_.size(); }
    // A sequential device is read in order without seeking, so served_ is all the position that
    // readData() needs.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        // What is left before the failure caps the read: with good_ at 300000 and requests of
        // 262144 bytes, the first gets 262144, the second 37856 and the third fails.
        const qint64 n = qMin(max, good_ - served_);
        if (n <= 0) {
            // The text is set before -1 is returned, since the reader's message is expected to
            // carry it. A return of 0 would mean no data rather than an error.
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        memcpy(out, data_.constData() + served_, size_t(n));
        served_ += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray data_;
    qint64 good_;
    qint64 served_ = 0;
};

} // namespace

// Qt Test runs the private slots as tests and takes a slot ending in _data as the source of rows
// for the one it is named after. checkLines() stands outside the slots, so it runs only when a
// test calls it.
class TestIndexFileReader : public QObject {
    Q_OBJECT

    void checkLines(bool compressed);

private slots:
    void lines_data();
    void lines() { checkLines(false); }
    // The same files gzip-compressed read as the same lines.
    void linesThroughGzip_data() { lines_data(); }
    void linesThroughGzip() { checkLines(true); }
    void manyBlankLines();
    void openFailures_data();
    void openFailures();
    void noPermission();
    void readErrorPartWay();
    void changedWhileRead_data();
    void changedWhileRead();
    void cutAfterAllWasRead();
};

void TestIndexFileReader::lines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    // Empty when every line is read; otherwise the error after `lines`, with
    // %1 standing for the file's path.
    QTest::addColumn<QString>("error");

    // An empty error text sends checkLines() down the branch where the whole file must be read.
    const QString none;
    // The rows fill in only the line number: arg("%1", "2") puts "%1" back where it was and 2 in
    // place of %2. The path follows in checkLines().
    const QString tooLong =
        "The index file '%1' cannot be read: line %2 is longer than 1048576 bytes, the most an "
        "index line may hold.";
    const qsizetype most = IndexFileReader::maxLineBytes;

    // An empty file counts as one empty line, not as no lines. The row with the byte order mark
    // alone expects the same.
    QTest::newRow("empty file") << QByteArray() << QStringList{""} << none;
    QTest::newRow("LF") << QByteArray("a\nb\n") << QStringList{"a", "b"} << none;
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"} << none;
    // CR LF ends "a", the lone LF ends one empty line and the next CR LF ends another, so neither
    // pair is counted twice.
    QTest::newRow("mixed, empty lines") << QByteArray("a\r\n\n\r\nb\n") << QStringList{"a", "", "", "b"}
                                        << none;
    QTest::newRow("no last line end") << QByteArray("a\nlast") << QStringList{"a", "last"} << none;
    QTest::newRow("CR only, old Macintosh")
        << QByteArray("** Index of A in ~/a\rA.ZIP 951218 x\r\rB.ZIP 951218 y\r")
        << QStringList{"** Index of A in ~/a", "A.ZIP 951218 x", "", "B.ZIP 951218 y"} << none;
    // After "b" comes a CR that ends it, then a CR LF that ends one empty line. After "d" the two
    // CRs give one empty line as well, and "e" needs no line end.
    QTest::newRow("CR, CR LF and LF in one file")
        << QByteArray("a\rb\r\r\nc\nd\r\re") << QStringList{"a", "b", "", "c", "d", "", "e"} << none;
    // 262,143 bytes: the CR ends the first 256 KiB read, its LF begins the next.
    QTest::newRow("CR LF across two reads")
        << QByteArray(262143, 'x') + "\r\nz" << QStringList{QString(262143, 'x'), "z"} << none;
    // Here too the CR is the last byte of the first 256 KiB, but the next read begins with "z".
    // That byte belongs to the second line and must not be swallowed as an LF would be.
    QTest::newRow("lone CR at the end of a read")
        << QByteArray(262143, 'x') + "\rz" << QStringList{QString(262143, 'x'), "z"} << none;
    // The length 7 is given because the bytes hold a NUL; without it QByteArray would stop after
    // the "a".
    QTest::newRow("NUL and control bytes")
        << QByteArray("a\0b\x01\x1b\x7f\n", 7)
        << QStringList{QString("a") + QChar(0) + "b" + QChar(1) + QChar(0x1b) + QChar(0x7f)} << none;
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9 \xe2\x82\xac\n")
                           << QStringList{QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac")} << none;
    // The choice of encoding holds for one line only: the first falls back to Latin-1 and the
    // second is read as UTF-8 again.
    QTest::newRow("Latin-1 when not UTF-8")
        << QByteArray("caf\xe9\nok\xc3\xa9\n")
        << QStringList{QString::fromLatin1("caf\xe9"), QString::fromUtf8("ok\xc3\xa9")} << none;
    // The UTF-8 read so far is dropped and the whole line read as Latin-1.
    QTest::newRow("UTF-8, then a byte that is not, in one line")
        << QByteArray("x caf\xc3\xa9 \xe2\x82\xac \xff!\n\xc3\xa9\n")
        << QStringList{QString::fromLatin1("x caf\xc3\xa9 \xe2\x82\xac \xff!"), QString::fromUtf8("\xc3\xa9")} << none;
    // A character begun before a line end or the end of the file is not completed by what follows,
    // so both lines fall back to Latin-1.
    QTest::newRow("UTF-8 cut off at the line end")
        << QByteArray("ab\xc3\r\nx\xe2\x82") << QStringList{QString::fromLatin1("ab\xc3"),
                                                         QString::fromLatin1("x\xe2\x82")}
        << none;
    QTest::newRow("byte order mark is not text")
        << QByteArray("\xef\xbb\xbf** Index of A in ~/a\r\nA.ZIP 951218 x\r\n")
        << QStringList{"** Index of A in ~/a", "A.ZIP 951218 x"} << none;
    QTest::newRow("byte order mark alone") << QByteArray("\xef\xbb\xbf") << QStringList{""} << none;
    // The literal is split because a hex escape takes in every hex digit after it: "\xbfcaf" would
    // be read as one number. The row below splits before its "b" for the same reason.
    QTest::newRow("byte order mark before Latin-1")
        << QByteArray("\xef\xbb\xbf" "caf\xe9\n") << QStringList{QString::fromLatin1("caf\xe9")} << none;
    QTest::newRow("byte order mark inside the file is text")
        << QByteArray("a\n\xef\xbb\xbf" "b\n") << QStringList{"a", QString(QChar(0xfeff)) + "b"} << none;
    // In the plain file the line of 700,000 bytes starts in the first 256 KiB and ends in the
    // third, so it has to be put together from three pieces.
    QTest::newRow("long lines")
        << QByteArray(300, 'x') + "\n" + QByteArray(700000, 'y') + "\r\n" + QByteArray(5, 'z')
        << QStringList{QString(300, 'x'), QString(700000, 'y'), QString(5, 'z')} << none;
    // The line end does not count towards the limit: a line of exactly the most bytes passes with
    // CR LF, with CR and with nothing after it.
    QTest::newRow("lines of the most bytes")
        << QByteArray(most, 'x') + "\r\n" + QByteArray(most, 'y') + "\r" + QByteArray(most, 'z')
        << QStringList{QString(most, 'x'), QString(most, 'y'), QString(most, 'z')} << none;
    QTest::newRow("line one byte too long")
        << "a\n" + QByteArray(most + 1, 'x') + "\nb\n" << QStringList{"a"} << tooLong.arg("%1", "2");
    QTest::newRow("too long without a line end")
        << "a\nb\n" + QByteArray(most + 1, 'x') << QStringList{"a", "b"} << tooLong.arg("%1", "3");
    QTest::newRow("too long before its CR")
        << QByteArray(most + 1, 'x') + "\r" << QStringList{} << tooLong.arg("%1", "1");
    QTest::newRow("far too long")
        << "a\n" + QByteArray(20 * most, 'x') << QStringList{"a"} << tooLong.arg("%1", "2");
}

// Writes the bytes, plain or compressed, reads them all back, then checks either the failure and
// that it lasts, or the state at the end of the file.
void TestIndexFileReader::checkLines(bool compressed)
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QFETCH(QString, error);

    QTemporaryDir dir;
    // Markers in the name must reach the message as they are.
    const QByteArray file = compressed ? gzipped(bytes) : bytes;
    const QString path = writeFile(dir, file, compressed ? QStringLiteral("index %2 %3.txt.gz")
                                                         : QStringLiteral("index %2 %3.txt"));
    IndexFileReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.lastError()));
    // Size and position are counted in bytes of the file on disk, compressed ones for gzip. At the
    // end the position must equal this size, whatever the length of the text.
    QCOMPARE(reader.size(), file.size());
    QCOMPARE(reader.position(), 0);
    bool ok = false;
    QCOMPARE(readAll(reader, &ok), lines);
    QCOMPARE(reader.isCompressed(), compressed);
    if (!error.isEmpty()) {
        QVERIFY(!ok);
        QCOMPARE(reader.lastError(), error.arg(path));
        // A failed reader is not at its end, so a loop that waits for atEnd() must also stop when
        // readLine() returns false.
        QVERIFY(!reader.atEnd());
        // The old text shows that readLine() empties its argument even when it fails.
        QString line = "stale";
        QVERIFY(!reader.readLine(line)); // stays failed
        QCOMPARE(line, QString());
        return;
    }
    QVERIFY(ok);
    QVERIFY(reader.atEnd());
    QCOMPARE(reader.position(), file.size());
    QString line = "stale";
    // Reading past the end succeeds and gives an empty line, so only atEnd() tells an empty line
    // from the end of the file.
    QVERIFY(reader.readLine(line));
    QCOMPARE(line, QString());
}

void TestIndexFileReader::manyBlankLines()
{
    const QByteArray bytes(1000000, '\n');
    QTemporaryDir dir;
    IndexFileReader reader;
    QVERIFY(reader.open(writeFile(dir, bytes)));
    qint64 count = 0;
    QString line;
    // A million line ends span four reads of 256 KiB. The lines are counted as they come, and an
    // empty one must not be taken for the end.
    while (!reader.atEnd()) {
        QVERIFY(reader.readLine(line));
        QVERIFY(line.isEmpty());
        ++count;
    }
    QCOMPARE(count, 1000000);
    QCOMPARE(reader.position(), bytes.size());
}

// `kind` chooses what openFailures() puts at the path. "missing" matches none of its branches, so
// nothing is made there.
void TestIndexFileReader::openFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("problem");
    QTest::newRow("missing") << "missing" << "it does not exist";
    QTest::newRow("directory") << "directory" << "it is a directory";
    // Opening a FIFO for reading waits for a writer: the test would hang.
    QTest::newRow("FIFO") << "fifo" << "it is a named pipe (FIFO), not a regular file";
    QTest::newRow("socket") << "socket" << "it is a socket, not a regular file";
    QTest::newRow("device, through a link") << "device" << "it is a character device, not a regular file";
}

void TestIndexFileReader::openFailures()
{
    QFETCH(QString, kind);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const QString path = dir.filePath("index.txt");
    const QByteArray native = QFile::encodeName(path);
    int socketFd = -1;
    if (kind == "directory") {
        QVERIFY(QDir(dir.path()).mkdir("index.txt"));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else if (kind == "socket") {
        socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(socketFd >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The strict comparison leaves room for a closing NUL, which the zeroed structure supplies
        // after the copied path.
        QVERIFY(size_t(native.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        // Binding is what creates the socket's entry in the directory; socket() alone makes no
        // file.
        QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    } else if (kind == "device") {
        // The path itself is a link, so the reader has to judge what the link leads to.
        QVERIFY(QFile::link("/dev/null", path));
    }
    IndexFileReader reader;
    const bool opened = reader.open(path);
    // Closed before the checks, because a failing QVERIFY returns from the test at once and would
    // leave the descriptor open.
    if (socketFd >= 0)
        ::close(socketFd);
    QVERIFY(!opened);
    QVERIFY(!reader.isOpen());
    QCOMPARE(reader.lastError(), "The index file '" + path + "' cannot be read: " + problem + ".");
}

void TestIndexFileReader::noPermission()
{
    if (geteuid() == 0)
        QSKIP("root reads every file; the permission check cannot fail");
    QTemporaryDir dir;
    const QString path = writeFile(dir, "a\n");
    QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    IndexFileReader reader;
    QVERIFY(!reader.open(path));
    QVERIFY(reader.lastError().contains(path));
}

void TestIndexFileReader::readErrorPartWay()
{
    // More than one read's worth of lines, then the device fails.
    QByteArray bytes;
    for (int i = 0; i < 100000; ++i)
        bytes += "file" + QByteArray::number(i) + ".zip 951218 description\n";
    // The lines make up more than 3 MB, so the failure at 300000 bytes comes after one full read
    // of 256 KiB and long before the end.
    FailingDevice device(bytes, 300000);
    QVERIFY(device.open(QIODevice::ReadOnly));
    IndexFileReader reader;
    QVERIFY(reader.open(&device, "index.txt"));
    // Starts as true, so the check below passes only if readAll() reports the failure.
    bool ok = true;
    const QStringList lines = readAll(reader, &ok);
    QVERIFY(!ok);
    QVERIFY(!reader.atEnd());
    QVERIFY(lines.size() > 1000);
    QCOMPARE(lines.front(), QString("file0.zip 951218 description"));
    QVERIFY(reader.position() <= 300000);
    QVERIFY(reader.lastError().contains("index.txt"));
    QVERIFY2(reader.lastError().contains("Input/output error"), qPrintable(reader.lastError()));
}

void TestIndexFileReader::changedWhileRead_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("error"); // %1: the path; empty when every line is read
    const QString size = "1000000";
    // 600013 is 15000 lines of 40 bytes and 13 bytes of the next, so the file now ends inside a
    // line.
    QTest::newRow("cut short in a line")
        << "cut" << "The index file '%1' was cut short while it was read: it had " + size
               + " bytes when the import began and has 600013 now.";
    QTest::newRow("grown") << "append" << "The index file '%1' was changed while it was read: it had "
                                              + size + " bytes when the import began and has 1000033 now.";
    // Both size and time differ here, and the message must name the size.
    QTest::newRow("grown and written to again") << "append and touch"
                                               << "The index file '%1' was changed while it was read: it had "
                                                      + size + " bytes when the import began and has 1000033 now.";
    // The size is the same: the message must not say that it changed.
    QTest::newRow("rewritten in place") << "rewrite"
                                        << "The index file '%1' was changed while it was read: it was written to "
                                           "again at the same size of " + size
                                               + " bytes (its modification time changed).";
    QTest::newRow("only its time set again") << "touch"
                                             << "The index file '%1' was changed while it was read: it was written "
                                                "to again at the same size of " + size
                                                    + " bytes (its modification time changed).";
    QTest::newRow("replaced") << "replace" << "The index file '%1' was replaced by another file while it was read.";
    // Size, contents and time are those of the old file, so only the identity of the file at the
    // path can give the change away.
    QTest::newRow("replaced by a copy of the same time")
        << "replace, same time" << "The index file '%1' was replaced by another file while it was read.";
    QTest::newRow("removed") << "remove" << "The index file '%1' was removed or renamed while it was read.";
    QTest::newRow("renamed") << "rename" << "The index file '%1' was removed or renamed while it was read.";
}

void TestIndexFileReader::changedWhileRead()
{
    QFETCH(QString, change);
    QFETCH(QString, error);
    // 25,000 lines of 40 bytes: more than one read's worth.
    QByteArray bytes;
    QStringList original;
    for (int i = 0; i < 25000; ++i) {
        const QByteArray line =
            "file" + QByteArray::number(i).rightJustified(6, '0') + ".zip 951218 description of it";
        bytes += line + "\n";
        original << QString::fromLatin1(line);
    }
    // The expected messages quote sizes worked out from this one: 25,000 lines of 39 characters
    // and a line end.
    QCOMPARE(bytes.size(), 1000000);
    QTemporaryDir dir;
    const QString path = writeFile(dir, bytes, QStringLiteral("index %2 %3.txt"));
    IndexFileReader reader;
    QVERIFY(reader.open(path));
    QString line;
    // One line is read before the change, so the reader has the start of the file in hand while
    // the rest is still on disk.
    QVERIFY(reader.readLine(line));
    QCOMPARE(line, original.front());

    // Another program at work on the file.
    QFile file(path);
    if (change == "cut") {
        QVERIFY(file.resize(600013));
    } else if (change == "append") {
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write("added.zip 951218 after the start\n"), 33);
        file.close();
    } else if (change == "append and touch") {
        QVERIFY(file.open(QIODevice::Append));
        QCOMPARE(file.write("added.zip 951218 after the start\n"), 33);
        file.close();
        QVERIFY(setModified(path, QFileInfo(path).lastModified().addSecs(10)));
    } else if (change == "rewrite") {
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(700000));
        QCOMPARE(file.write("XXXX"), 4);
        file.close();
        // Later than the first writing, whatever the file system's clock steps.
        QVERIFY(setModified(path, QFileInfo(path).lastModified().addSecs(10)));
    } else if (change == "touch") {
        // The time goes back by an hour: any other time counts as a change, not only a later one.
        QVERIFY(setModified(path, QFileInfo(path).lastModified().addSecs(-3600)));
    } else if (change.startsWith("replace")) {
        // Written into the same directory, so that the rename stays within one file system, as
        // ::rename() requires.
        const QString other = writeFile(dir, bytes, "other.txt");
        if (change == "replace, same time")
            QVERIFY(setModified(other, QFileInfo(path).lastModified()));
        // QFile::rename() refuses a name that is taken; ::rename() puts the new file in place of
        // the old in one step.
        QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()) == 0);
    } else if (change == "remove") {
        QVERIFY(file.remove());
    } else if (change == "rename") {
        QVERIFY(file.rename(dir.filePath("moved.txt")));
    }

    bool ok = false;
    const QStringList rest = readAll(reader, &ok);
    QVERIFY(!ok);
    QCOMPARE(reader.lastError(), error.arg(path));
    // Whole lines of the file as it was, in order, and no part of a line.
    QVERIFY(rest.size() > 1000);
    // The reader must stop at least 1,000 lines short of the end, so the change has to be noticed
    // during reading and not only after the last line.
    QVERIFY(rest.size() < original.size() - 1000);
    // The comparison starts at the second line, since the first was read before the change.
    QCOMPARE(rest, original.mid(1, rest.size()));
    QVERIFY(!reader.readLine(line));
}

void TestIndexFileReader::cutAfterAllWasRead()
{
    // The whole of a small file was in hand before it was cut: it is read
    // as it was when the import began.
    const QByteArray bytes = "a.zip 951218 one\nb.zip 951218 two\n";
    QTemporaryDir dir;
    const QString path = writeFile(dir, bytes);
    IndexFileReader reader;
    QVERIFY(reader.open(path));
    QString line;
    QVERIFY(reader.readLine(line));
    // All 34 bytes came in with the first line, so cutting the file to 5 takes nothing from the
    // reader and is no error.
    QVERIFY(QFile::resize(path, 5));
    bool ok = false;
    QCOMPARE(readAll(reader, &ok), QStringList{"b.zip 951218 two"});
    QVERIFY(ok);
    QVERIFY(reader.atEnd());
}

QTEST_GUILESS_MAIN(TestIndexFileReader)
#include "tst_indexfilereader.moc"
