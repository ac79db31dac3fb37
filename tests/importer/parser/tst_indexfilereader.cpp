#include "importer/IndexFileReader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace tarnwick;

namespace {

QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath("index.txt");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Reads the way the import does: read, then test for the end.
QStringList readAll(IndexFileReader &reader, bool *ok)
{
    QStringList lines;
    QString line;
    *ok = true;
    do {
        if (!reader.readLine(line)) {
            *ok = false;
            break;
        }
        lines << line;
    } while (!reader.atEnd());
    return lines;
}

// Serves `good` bytes, then fails every read.
class FailingDevice : public QIODevice {
public:
    FailingDevice(QByteArray data, qint64 good) : data_(std::move(data)), good_(good) {}
    qint64 size() const override { return data_.size(); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 n = qMin(max, good_ - served_);
        if (n <= 0) {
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

class TestIndexFileReader : public QObject {
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void manyBlankLines();
    void openFailures_data();
    void openFailures();
    void noPermission();
    void readErrorPartWay();
};

void TestIndexFileReader::lines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("empty file") << QByteArray() << QStringList{""};
    QTest::newRow("LF") << QByteArray("a\nb\n") << QStringList{"a", "b"};
    QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("mixed, empty lines") << QByteArray("a\r\n\n\r\nb\n") << QStringList{"a", "", "", "b"};
    QTest::newRow("no last line end") << QByteArray("a\nlast") << QStringList{"a", "last"};
    QTest::newRow("CR without LF is kept")
        << QByteArray("a\rb\r\r\nc\r") << QStringList{"a\rb\r", "c\r"};
    QTest::newRow("NUL and control bytes")
        << QByteArray("a\0b\x01\x1b\x7f\n", 7)
        << QStringList{QString("a") + QChar(0) + "b" + QChar(1) + QChar(0x1b) + QChar(0x7f)};
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9 \xe2\x82\xac\n")
                           << QStringList{QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac")};
    QTest::newRow("Latin-1 when not UTF-8")
        << QByteArray("caf\xe9\nok\xc3\xa9\n")
        << QStringList{QString::fromLatin1("caf\xe9"), QString::fromUtf8("ok\xc3\xa9")};
    QTest::newRow("UTF-8 cut off at the line end")
        << QByteArray("ab\xc3\r\nx\xe2\x82") << QStringList{QString::fromLatin1("ab\xc3"),
                                                         QString::fromLatin1("x\xe2\x82")};
    QTest::newRow("byte order mark kept") << QByteArray("\xef\xbb\xbf**\n")
                                          << QStringList{QString(QChar(0xfeff)) + "**"};
    QTest::newRow("long lines")
        << QByteArray(300, 'x') + "\n" + QByteArray(700000, 'y') + "\r\n" + QByteArray(5, 'z')
        << QStringList{QString(300, 'x'), QString(700000, 'y'), QString(5, 'z')};
}

void TestIndexFileReader::lines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);

    QTemporaryDir dir;
    IndexFileReader reader;
    QVERIFY2(reader.open(writeFile(dir, bytes)), qPrintable(reader.errorText()));
    QCOMPARE(reader.size(), bytes.size());
    QCOMPARE(reader.position(), 0);
    bool ok = false;
    QCOMPARE(readAll(reader, &ok), lines);
    QVERIFY(ok);
    QVERIFY(reader.atEnd());
    QCOMPARE(reader.position(), bytes.size());
    QString line = "stale";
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
    while (!reader.atEnd()) {
        QVERIFY(reader.readLine(line));
        QVERIFY(line.isEmpty());
        ++count;
    }
    QCOMPARE(count, 1000000);
    QCOMPARE(reader.position(), bytes.size());
}

void TestIndexFileReader::openFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("problem");
    QTest::newRow("missing") << "missing.txt" << "it does not exist";
    QTest::newRow("directory") << "folder" << "it is a directory";
}

void TestIndexFileReader::openFailures()
{
    QFETCH(QString, name);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("folder"));
    const QString path = dir.filePath(name);
    IndexFileReader reader;
    QVERIFY(!reader.open(path));
    QVERIFY(!reader.isOpen());
    QVERIFY(reader.errorText().contains(path));
    QVERIFY2(reader.errorText().contains(problem), qPrintable(reader.errorText()));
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
    QVERIFY(reader.errorText().contains(path));
}

void TestIndexFileReader::readErrorPartWay()
{
    // More than one read's worth of lines, then the device fails.
    QByteArray bytes;
    for (int i = 0; i < 100000; ++i)
        bytes += "file" + QByteArray::number(i) + ".zip 951218 description\n";
    FailingDevice device(bytes, 300000);
    QVERIFY(device.open(QIODevice::ReadOnly));
    IndexFileReader reader;
    QVERIFY(reader.open(&device, "index.txt"));
    bool ok = true;
    const QStringList lines = readAll(reader, &ok);
    QVERIFY(!ok);
    QVERIFY(!reader.atEnd());
    QVERIFY(lines.size() > 1000);
    QCOMPARE(lines.front(), QString("file0.zip 951218 description"));
    QVERIFY(reader.position() <= 300000);
    QVERIFY(reader.errorText().contains("index.txt"));
    QVERIFY2(reader.errorText().contains("Input/output error"), qPrintable(reader.errorText()));
}

QTEST_GUILESS_MAIN(TestIndexFileReader)
#include "tst_indexfilereader.moc"
