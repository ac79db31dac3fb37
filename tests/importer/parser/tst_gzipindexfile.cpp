/*
 * Tests how IndexFileReader reads gzip-compressed index files: whole, in several members, cut
 * short, damaged, misnamed, and changed on disk during the read. The helpers make lines of text,
 * which gzipped() or gzipPieces() compress; the tests write the result to a temporary file and
 * read it back with readAll(). What comes out is compared with the same text read from a plain
 * file, or with the lines that went in. For broken input the tests check both the lines delivered
 * before the error and the exact wording of lastError(), so a changed message has to be changed
 * here too.
 */
#include "../GzipData.h"
#include "ReadLines.h"

#include "importer/IndexFileReader.h"

#include <QIODevice>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cstring>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// The number is padded to six digits, so with "\n" each line is 40 bytes long and with "\r\n" 41,
// as long as count is at most a million. The offsets worked out in the tests below build on that.
QByteArrayList numberedLines(int count, const QByteArray &end = "\n")
{
    QByteArrayList lines;
    for (int i = 0; i < count; ++i)
        lines << "file" + QByteArray::number(i).rightJustified(6, '0') + ".zip 951218 description of it"
                + end;
    return lines;
}

// Lines of random letters: they hardly compress, so the compressed file is
// about as long as its text.
QByteArrayList randomLines(int count, quint32 seed)
{
    // A fixed seed gives the same letters, and so the same compressed size, on every run.
    QRandomGenerator random(seed);
    QByteArrayList lines;
    for (int i = 0; i < count; ++i) {
        QByteArray line(60, Qt::Uninitialized);
        for (char &c : line)
            c = char('a' + random.bounded(26));
        lines << line + "\n";
    }
    return lines;
}

// What the reader should return for these raw lines: the text without its line end. One byte is
// taken off even where no line end is present, so each line passed in must have one.
QStringList texts(const QByteArrayList &lines)
{
    QStringList out;
    for (const QByteArray &line : lines)
        out << QString::fromLatin1(line.chopped(line.endsWith("\r\n") ? 2 : 1));
    return out;
}

// The lines of `text` as the reader reads it from a plain file.
QStringList plainLines(const QByteArray &text)
{
    QTemporaryDir dir;
    IndexFileReader reader;
    // A failure is returned as a one-line list instead of being asserted, because QVERIFY returns
    // without a value and cannot be used in this function. The caller's comparison then fails and
    // shows the message.
    if (!reader.open(writeFile(dir, text)) || reader.isCompressed())
        return {"cannot read the plain file"};
    bool ok = false;
    const QStringList lines = readAll(reader, &ok);
    return ok ? lines : QStringList{reader.lastError()};
}

// Hands out at most three bytes a read.
class TrickleDevice : public QIODevice {
public:
    // The base class is only constructed here; the caller still has to open() the device before a
    // reader can use it.
    explicit TrickleDevice(QByteArray bytes) : bytes_(std::move(bytes)) {}
    bool isSequential() const override { return true; }
    // For a sequential device QIODevice would report just the bytes available at the moment, so
    // the full length is given here.
    qint64 size() const override { return bytes_.size(); }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        // The smallest of the room offered, three, and what is left: with four bytes left and
        // plenty of room, successive calls give 3, 1 and then 0.
        const qint64 n = qMin(qMin<qint64>(max, 3), bytes_.size() - served_);
        memcpy(out, bytes_.constData() + served_, size_t(n));
        served_ += n;
        return n;
    }
    // QIODevice declares this pure virtual, so it has to exist; -1 refuses any write.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 served_ = 0;
};

// %1 is the path and %2 the number of compressed bytes in the file, both filled in by the tests.
const QString cutText = "The index file '%1' cannot be read: its gzip-compressed data ends part way, after %2 "
                        "bytes: the file is cut short.";

} // namespace

// Each pair of slots is one table-driven test, and the last slots without a _data partner run
// once. No state is kept between them: each test builds its own data, reader and temporary folder.
class TestGzipIndexFile : public QObject {
    Q_OBJECT

private slots:
    void members_data();
    void members();
    void cutShort_data();
    void cutShort();
    void damaged_data();
    void damaged();
    void compressedOrNot_data();
    void compressedOrNot();
    void smallReads();
    void progressFollowsTheCompressedBytes();
    void changedWhileRead_data();
    void changedWhileRead();
};

void TestGzipIndexFile::members_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<int>>("splits"); // where one member ends and the next begins
    QTest::addColumn<QList<int>>("levels"); // of each member in turn
    QTest::addColumn<QByteArray>("after");  // bytes after the last member
    QTest::addColumn<QString>("error");     // %1: path, %2: bytes of the members

    const QByteArray text = numberedLines(3000).join();
    const QByteArray crlf = numberedLines(3000, "\r\n").join();
    // The text is 3000 lines of 40 bytes, 120000 in all, so this is 60007: seven bytes into a line
    // that begins at 60000.
    const int middle = text.size() / 2 + 7; // inside a line
    const QList<int> six{6};
    const QString none;
    const QString notGzip = "The index file '%1' cannot be read: its gzip-compressed data ends before byte %2, "
                            "which is neither gzip data nor padding.";

    QTest::newRow("one member") << text << QList<int>{} << six << QByteArray() << none;
    QTest::newRow("two members, split in a line") << text << QList<int>{middle} << six << QByteArray() << none;
    // The search starts at 61500, the beginning of a 41-byte line, and finds its CR at 61539. The
    // split at 61540 leaves the CR in the first member and the LF in the second.
    QTest::newRow("split between CR and LF")
        << crlf << QList<int>{int(crlf.indexOf("\r\n", crlf.size() / 2)) + 1} << six << QByteArray() << none;
    // The same offset twice makes a piece of length zero, which becomes a member without text.
    QTest::newRow("an empty member between")
        << text << QList<int>{middle, middle} << six << QByteArray() << none;
    // members() adds the end of the text as the last split, so the pieces run 0 to 0, 0 to 120000
    // and 120000 to 120000.
    QTest::newRow("empty members first and last")
        << text << QList<int>{0, int(text.size())} << six << QByteArray() << none;
    // Three pieces meet three levels: 0 stores without compressing, 1 is the fastest and 9 the
    // best.
    QTest::newRow("stored, fastest and best members")
        << text << QList<int>{1000, middle} << QList<int>{0, 1, 9} << QByteArray() << none;
    QList<int> everyLine;
    // indexOf() gives -1 when no line end is left, which the + 1 turns into 0 and so ends the
    // loop. The offset after the last line end is left out, since members() adds it: 2999 splits
    // for 3000 members.
    for (int at = 0; (at = int(text.indexOf('\n', at)) + 1) > 0 && at < text.size();)
        everyLine << at;
    QTest::newRow("a member a line") << text << everyLine << six << QByteArray() << none;
    QTest::newRow("zero bytes after the end, as gzip(1) allows")
        << text << QList<int>{middle} << six << QByteArray(1000, '\0') << none;
    QTest::newRow("other bytes after the end")
        << text << QList<int>{middle} << six << QByteArray("garbage") << notGzip.arg("%1", "%2 + 1");
    // The length is given because the literal holds zero bytes, at the first of which the
    // constructor would otherwise stop. Offsets count from 1, so the x after three zeros is byte
    // 4.
    QTest::newRow("zeros, then other bytes")
        << text << QList<int>{middle} << six << QByteArray("\0\0\0x", 4) << notGzip.arg("%1", "%2 + 4");
    // These 15 bytes begin like a proper member, so the input counts as cut and not as followed by
    // foreign bytes. The two-argument arg() fills both places in one pass, which keeps the
    // inserted %1 and %2 for members() to fill.
    QTest::newRow("a cut member after whole ones")
        << text << QList<int>{middle} << six << gzipped("more.zip 951218 x\n").left(15)
        << cutText.arg("%1", "%2 + 15");
}

void TestGzipIndexFile::members()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<int>, splits);
    QFETCH(QList<int>, levels);
    QFETCH(QByteArray, after);
    QFETCH(QString, error);

    QByteArray file;
    int from = 0;
    // The end of the text closes the last piece, so an empty list of splits gives one member.
    splits << text.size();
    for (qsizetype i = 0; i < splits.size(); ++i) {
        // A single level serves all members, as the index wraps round: with one entry i % 1 is 0
        // throughout.
        file += gzipped(text.mid(from, splits[i] - from), levels[i % levels.size()]);
        from = splits[i];
    }
    // Taken before the trailing bytes are added, because the expected error offsets count from the
    // end of the last member.
    const qsizetype members = file.size();
    file += after;
    QTemporaryDir dir;
    const QString path = writeFile(dir, file, "INDEX.gz");
    IndexFileReader reader;
    QVERIFY(reader.open(path));
    bool ok = false;
    // Every line, whatever the errors after them.
    QCOMPARE(readAll(reader, &ok), plainLines(text));
    QVERIFY(reader.isCompressed());
    if (error.isEmpty()) {
        QVERIFY2(ok, qPrintable(reader.lastError()));
        QVERIFY(reader.atEnd());
        // The position counts compressed bytes, and the zero padding after the last member is part
        // of them.
        QCOMPARE(reader.position(), file.size());
        return;
    }
    QVERIFY(!ok);
    // "%2 + n": n bytes after the members.
    const QRegularExpressionMatch offset = QRegularExpression(R"(%2 \+ (\d+))").match(error);
    QVERIFY(offset.hasMatch());
    // With members of 5000 bytes in all, "%2 + 4" becomes 5004.
    error.replace(offset.captured(0), QString::number(members + offset.captured(1).toLongLong()));
    QCOMPARE(reader.lastError(), error.arg(path));
}

void TestGzipIndexFile::cutShort_data()
{
    QTest::addColumn<int>("flushes"); // whole lines flushed before the cut
    QTest::addColumn<int>("more");    // bytes kept after them; < 0: bytes cut off the end
    QTest::addColumn<bool>("lastLineEnds");
    QTest::addColumn<int>("lines");   // whole lines read before the error

    QTest::newRow("in the magic bytes") << 0 << 1 << true << 0;
    QTest::newRow("after the magic bytes") << 0 << 2 << true << 0;
    QTest::newRow("in the header") << 0 << 5 << true << 0;
    QTest::newRow("after the first line") << 1 << 0 << true << 1;
    QTest::newRow("after 1000 lines") << 1000 << 0 << true << 1000;
    // Part of a line is never returned.
    QTest::newRow("a byte into the next line") << 1000 << 1 << true << 1000;
    // A gzip member ends in eight bytes, the CRC-32 and the text length. Without them the
    // compressed text is still complete, so all 2000 lines come before the error.
    QTest::newRow("before the trailer") << 0 << -8 << true << 2000;
    QTest::newRow("in the trailer") << 0 << -3 << true << 2000;
    QTest::newRow("the last byte") << 0 << -1 << true << 2000;
    // Without a line end the last line is known to be complete only when the data ends properly,
    // so it is held back and 1999 lines remain.
    QTest::newRow("the last byte, the last line without its end") << 0 << -1 << false << 1999;
}

void TestGzipIndexFile::cutShort()
{
    QFETCH(int, flushes);
    QFETCH(int, more);
    QFETCH(bool, lastLineEnds);
    QFETCH(int, lines);

    QByteArrayList text = numberedLines(2000);
    if (!lastLineEnds)
        text.last().chop(1);
    const GzipMember member = gzipPieces(text);
    // flushedAt[n - 1] is the compressed length once n lines are flushed. For 1000 and 1 the file
    // is kept up to flushedAt[999] + 1, for 0 and 5 it is five bytes long, and for -8 it loses its
    // last eight.
    const qsizetype cut = more < 0 ? member.bytes.size() + more
                                   : (flushes > 0 ? member.flushedAt[flushes - 1] : 0) + more;
    QTemporaryDir dir;
    const QString path = writeFile(dir, member.bytes.left(cut), "ls-lR.gz");
    IndexFileReader reader;
    QVERIFY(reader.open(path));
    bool ok = true;
    const QStringList read = readAll(reader, &ok);
    QVERIFY(!ok);
    QCOMPARE(reader.lastError(), cutText.arg(path, QString::number(cut)));
    // Only the first lines are converted, which also keeps a last line without its end out of
    // texts(): that row expects 1999 of 2000.
    QCOMPARE(read, texts(text.mid(0, lines)));
    QVERIFY(!reader.atEnd());
    QString line;
    // The error is lasting: another read fails as well and does not pass for the end of the file.
    QVERIFY(!reader.readLine(line));
}

void TestGzipIndexFile::damaged_data()
{
    QTest::addColumn<int>("at");     // the damaged byte; < 0: from the end
    QTest::addColumn<int>("value");  // put there
    QTest::addColumn<QString>("why"); // empty: whatever zlib finds
    QTest::addColumn<int>("intact");  // the lines that must come whole before the error

    // Each line is flushed, so the lines before the damaged byte are whole.
    QTest::newRow("its CRC") << -8 << 0x55 << "its CRC-32 check does not match the text" << 2000;
    // The length of 80000 is 0x00013880, stored low byte first, so the second byte from the end
    // changes from 0x01 to 0x55.
    QTest::newRow("its length") << -2 << 0x55 << "its length check does not match the text" << 2000;
    // The third byte of a gzip header names the method, and 8, deflate, is the one in use.
    QTest::newRow("its compression method") << 2 << 7 << "unknown compression method" << 0;
    // The fourth header byte holds the flags, and 0xe0 sets its three reserved bits.
    QTest::newRow("its header flags") << 3 << 0xe0 << "unknown header flags set" << 0;
    // The compressed data follows the ten-byte header. The low three bits of 0x07 mark a last
    // block of type 3, which deflate reserves.
    QTest::newRow("the first block's type") << 10 << 0x07 << "invalid block type" << 0;
    const int middle = int(gzipPieces(numberedLines(2000)).bytes.size() / 2);
    // What zlib notices here depends on the bytes it meets, so no reason is named, and -1 leaves
    // damaged() to work out the intact lines.
    QTest::newRow("in the middle of the data") << middle << 0xff << QString() << -1;
}

void TestGzipIndexFile::damaged()
{
    QFETCH(int, at);
    QFETCH(int, value);
    QFETCH(QString, why);
    QFETCH(int, intact);

    const QByteArrayList text = numberedLines(2000);
    const GzipMember member = gzipPieces(text);
    QByteArray bytes = member.bytes;
    const qsizetype where = at < 0 ? bytes.size() + at : at;
    QVERIFY(where < bytes.size());
    // The new value must differ from the old one or nothing would be damaged. The cast matters
    // where char is signed: 0xff would read as -1 and never equal 255.
    QVERIFY(quint8(bytes[where]) != value);
    bytes[where] = char(value);
    // Counts the flush offsets not beyond the damaged index. With offsets 20, 45 and 70 and damage
    // at 45, the first two lines end before that byte, so the result is 2.
    if (intact < 0) // the lines flushed before the damage
        intact = int(std::upper_bound(member.flushedAt.cbegin(), member.flushedAt.cend(), where)
                     - member.flushedAt.cbegin());
    // Damage placed from the front must hit the lines themselves; only damage counted from the end
    // may leave all 2000 intact.
    QVERIFY(intact < 2000 || at < 0);

    QTemporaryDir dir;
    const QString path = writeFile(dir, bytes, "INDEX.gz");
    IndexFileReader reader;
    QVERIFY(reader.open(path));
    bool ok = true;
    const QStringList read = readAll(reader, &ok);
    QVERIFY(!ok);
    // More lines than the intact ones may come, since wrong bytes can decode for a while before an
    // error shows. Those extra lines are not compared.
    QVERIFY(read.size() >= intact);
    QCOMPARE(read.mid(0, intact), texts(text.mid(0, intact)));
    const QRegularExpression form("^The index file '" + QRegularExpression::escape(path)
                                  + R"(' cannot be read: its gzip-compressed data is damaged: (.+), found at byte (\d+)\.$)");
    const QRegularExpressionMatch match = form.match(reader.lastError());
    QVERIFY2(match.hasMatch(), qPrintable(reader.lastError()));
    if (!why.isEmpty())
        QCOMPARE(match.captured(1), why);
    // Found at the damaged byte or after it, never before.
    const qint64 found = match.captured(2).toLongLong();
    // The index where counts from 0 and the message from 1, so damage at index 10 is reported as
    // byte 11 at the earliest.
    QVERIFY2(found > where && found <= bytes.size(), qPrintable(reader.lastError()));
    QString line;
    QVERIFY(!reader.readLine(line));
}

void TestGzipIndexFile::compressedOrNot_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("compressed");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("error"); // %1: the path

    const QByteArray text = "a.zip 951218 one\nb.zip 951218 two\n";
    const QStringList both{"a.zip 951218 one", "b.zip 951218 two"};
    const QString none;
    const QString notGzip =
        "The index file '%1' cannot be read: its name ends in .gz, but it does not hold gzip-compressed data.";
    QTest::newRow(".gz") << "INDEX.gz" << gzipped(text) << true << both << none;
    QTest::newRow(".GZ in capitals") << "INDEX.GZ" << gzipped(text) << true << both << none;
    // The content decides: no text begins with these two bytes.
    QTest::newRow("gzip without .gz in its name") << "INDEX" << gzipped(text) << true << both << none;
    QTest::newRow("plain text") << "INDEX" << text << false << both << none;
    QTest::newRow("gz in the name, not as its ending") << "INDEX.gz.txt" << text << false << both << none;
    // One empty line, not none, because readAll() reads once before it asks for the end, as for an
    // empty plain file.
    QTest::newRow("gzip of nothing") << "INDEX.gz" << gzipped("") << true << QStringList{""} << none;
    QTest::newRow("gzip of blank lines") << "INDEX.gz" << gzipped("\n\n") << true << QStringList{"", ""} << none;
    // The ending .gz is a promise the content has to keep: plain text under it is refused without
    // a single line.
    QTest::newRow(".gz holding plain text") << "INDEX.gz" << text << false << QStringList{} << notGzip;
    QTest::newRow(".GZ in capitals holding plain text") << "INDEX.GZ" << text << false << QStringList{} << notGzip;
    QTest::newRow(".gz holding a zlib stream")
        << "INDEX.gz" << QByteArray::fromHex("789c4b04000062006200") << false << QStringList{} << notGzip;
    // Nothing here contradicts gzip, so the file counts as cut short after 0 bytes and not as
    // something else. The inserted %1 stays for the path.
    QTest::newRow("empty .gz file") << "INDEX.gz" << QByteArray() << false << QStringList{} << cutText.arg("%1", "0");
    QTest::newRow(".gz of one magic byte") << "INDEX.gz" << QByteArray("\x1f") << false << QStringList{}
                                           << cutText.arg("%1", "1");
    // The same byte as in the row above, but without .gz in the name it is ordinary text.
    QTest::newRow("a plain file of that byte") << "INDEX" << QByteArray("\x1f") << false
                                               << QStringList{QString(QChar(0x1f))} << none;
    // The encoding is chosen line by line: the first line is not valid UTF-8 and is read as
    // Latin-1, while the second still reads as UTF-8.
    QTest::newRow("invalid UTF-8 inside, as Latin-1")
        << "INDEX.gz" << gzipped("caf\xe9\nok\xc3\xa9\n") << true
        << QStringList{QString::fromLatin1("caf\xe9"), QString::fromUtf8("ok\xc3\xa9")} << none;
}

void TestGzipIndexFile::compressedOrNot()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, compressed);
    QFETCH(QStringList, lines);
    QFETCH(QString, error);

    QTemporaryDir dir;
    const QString path = writeFile(dir, bytes, name);
    IndexFileReader reader;
    // Opening succeeds in every row, even for an empty or misnamed file; such errors come from the
    // first read.
    QVERIFY(reader.open(path));
    bool ok = false;
    QCOMPARE(readAll(reader, &ok), lines);
    QCOMPARE(reader.isCompressed(), compressed);
    QCOMPARE(ok, error.isEmpty());
    QCOMPARE(reader.lastError(), error.isEmpty() ? QString() : error.arg(path));
}

void TestGzipIndexFile::smallReads()
{
    // Three bytes a read: the magic, the header and every member's border
    // arrive in pieces.
    const QByteArray text = numberedLines(200, "\r\n").join();
    // The lines are 41 bytes long, so the first member ends eight bytes into the line that begins
    // at 2993. Five padding bytes follow the second member.
    const QByteArray bytes = gzipped(text.left(3001)) + gzipped(text.mid(3001)) + QByteArray(5, '\0');
    TrickleDevice device(bytes);
    QVERIFY(device.open(QIODevice::ReadOnly));
    IndexFileReader reader;
    QVERIFY(reader.open(&device, "INDEX.gz"));
    bool ok = false;
    QCOMPARE(readAll(reader, &ok), plainLines(text));
    QVERIFY2(ok, qPrintable(reader.lastError()));
    QVERIFY(reader.isCompressed());
    // The padding has to be consumed too, although it arrives in pieces after the last line.
    QCOMPARE(reader.position(), bytes.size());
}

void TestGzipIndexFile::progressFollowsTheCompressedBytes()
{
    // Half the lines alike, which shrink to almost nothing, then half of
    // random letters, which do not shrink: at the middle line the text is
    // half read and the file hardly begun.
    const int half = 40000;
    QByteArrayList text(half, QByteArray("same.zip 951218 the same line again and again, sixty bytes\n"));
    text += randomLines(half, 7);
    const QByteArray bytes = gzipped(text.join());
    QTemporaryDir dir;
    IndexFileReader reader;
    QVERIFY(reader.open(writeFile(dir, bytes, "INDEX.gz")));
    QCOMPARE(reader.size(), bytes.size());
    QString line;
    qint64 last = 0;
    QList<double> at; // the part of the file read at each quarter of the lines
    for (int i = 1; i <= 2 * half; ++i) {
        QVERIFY(reader.readLine(line));
        const qint64 position = reader.position();
        // Progress may stand still while many lines come out of a few compressed bytes, but it
        // must not run back or pass the end.
        QVERIFY2(position >= last && position <= bytes.size(), qPrintable(QString::number(i)));
        last = position;
        // Samples after 20000, 40000, 60000 and 80000 lines.
        if (i % (half / 2) == 0)
            at << double(position) / double(bytes.size());
    }
    QVERIFY(reader.atEnd());
    QCOMPARE(at.size(), 4);
    QVERIFY2(at[0] < 0.02 && at[1] < 0.05, qPrintable(QString::number(at[1])));
    // After 60000 lines half of the random lines are read, and they make up nearly the whole
    // compressed file.
    QVERIFY2(at[2] > 0.4 && at[2] < 0.6, qPrintable(QString::number(at[2])));
    QCOMPARE(at[3], 1.0);
}

void TestGzipIndexFile::changedWhileRead_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("error"); // %1: the path, %2: the file's size
    QTest::newRow("cut short") << "cut"
                               << "The index file '%1' was cut short while it was read: it had %2 bytes when "
                                  "the import began and has 400000 now.";
    QTest::newRow("rewritten in place")
        << "rewrite"
        << "The index file '%1' was changed while it was read: it was written to again at the same size of %2 "
           "bytes (its modification time changed).";
}

void TestGzipIndexFile::changedWhileRead()
{
    QFETCH(QString, change);
    QFETCH(QString, error);
    // Several reads of the compressed file.
    const QByteArrayList text = randomLines(30000, 11);
    const QByteArray bytes = gzipped(text.join());
    // Both offsets used below, 400000 and 700000, must lie inside the file.
    QVERIFY(bytes.size() > 1000000);
    QTemporaryDir dir;
    const QString path = writeFile(dir, bytes, "INDEX.gz");
    IndexFileReader reader;
    QVERIFY(reader.open(path));
    QString line;
    // One line is read first, so the reader is already under way when the file changes.
    QVERIFY(reader.readLine(line));
    QFile file(path);
    if (change == "cut") {
        QVERIFY(file.resize(400000));
    } else {
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Four bytes are overwritten in place, so the size gives nothing away.
        QVERIFY(file.seek(700000));
        QCOMPARE(file.write("XXXX"), 4);
        QVERIFY(file.setFileTime(QFileInfo(path).lastModified().addSecs(10), QFileDevice::FileModificationTime));
        file.close();
    }
    bool ok = true;
    const QStringList rest = readAll(reader, &ok);
    QVERIFY(!ok);
    // The size named is the one from before the change, also for the shortened file.
    QCOMPARE(reader.lastError(), error.arg(path, QString::number(bytes.size())));
    // Whole lines of the file as it was, in order.
    QVERIFY(rest.size() > 100);
    // The reader must stop well before the end and not run on to the last line.
    QVERIFY(rest.size() < text.size() - 10000);
    // The comparison starts at the second line, as the first was read before the change.
    QCOMPARE(rest, texts(text.mid(1, rest.size())));
}

QTEST_GUILESS_MAIN(TestGzipIndexFile)
#include "tst_gzipindexfile.moc"
