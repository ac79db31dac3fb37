#include "../GzipData.h"
#include "ImportFormFixture.h"

#include <QLabel>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

const QString gzName = QStringLiteral("cicaindx.txt.gz");

// generatedIndex's lines, one a piece: a heading group, then the files.
QByteArrayList indexLines(int files)
{
    QByteArrayList lines = generatedIndex(files).split('\n');
    lines.removeLast();
    for (QByteArray &line : lines)
        line += '\n';
    return lines;
}

QStringList generatedRows(int files)
{
    QStringList rows;
    for (int i = 0; i < files; ++i)
        rows << "/ftp/pub/win3/big|F" + QString::number(i).rightJustified(7, '0') + ".ZIP|Generated file "
                    + QString::number(i);
    return rows;
}

} // namespace

// Gzip-compressed index files through the import window.
class ImportGzipTest : public QObject {
    Q_OBJECT
private slots:
    void runs_data();
    void runs();
    void barFollowsTheCompressedFile();
};

void ImportGzipTest::runs_data()
{
    QTest::addColumn<QByteArray>("file"); // written as cicaindx.txt.gz
    QTest::addColumn<QString>("stop");    // the stop box's text, %1 the path; empty: success
    QTest::addColumn<int>("files");       // the first generated files stored
    QTest::addColumn<double>("percent");  // shown at the end, within 0.1

    const QByteArrayList lines = indexLines(3000);
    const GzipMember member = gzipPieces(lines);
    QTest::newRow("two members, as the plain file")
        << gzipped(lines.mid(0, 1700).join()) + gzipped(lines.mid(1700).join()) << QString() << 3000 << 1.0;
    // Cut after the heading and 1500 files.
    const qsizetype cut = member.flushedAt[2 + 1500 - 1];
    QTest::newRow("cut short: the rows of its whole lines stay")
        << member.bytes.left(cut)
        << "The index file '%1' cannot be read: its gzip-compressed data ends part way, after "
               + QString::number(cut) + " bytes: the file is cut short."
        << 1500 << 1.0; // all of the file there is was read
    // The check sum is read, then compared: the error is found at its end.
    QByteArray badCrc = member.bytes;
    badCrc[badCrc.size() - 8] = char(badCrc[badCrc.size() - 8] ^ 0x40);
    QTest::newRow("damaged check sum: every row stays, and the stop box")
        << badCrc
        << "The index file '%1' cannot be read: its gzip-compressed data is damaged: its CRC-32 check does not "
           "match the text, found at byte " + QString::number(badCrc.size() - 4) + "."
        << 3000 << 1.0;
    QTest::newRow("a plain file named .gz")
        << lines.join()
        << QStringLiteral("The index file '%1' cannot be read: its name ends in .gz, but it does not hold "
                          "gzip-compressed data.")
        << 0 << 0.0;
}

void ImportGzipTest::runs()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, stop);
    QFETCH(int, files);
    QFETCH(double, percent);

    Fixture f;
    QVERIFY(f.setUp(QStringLiteral("1"), 100, gzName));
    QVERIFY(f.writeIndex(file, gzName));
    QVERIFY(f.writeSettings());
    const QString path = f.cica() + "/" + gzName;
    if (stop.isEmpty())
        f.expect({success});
    else
        f.expect({stopBox("ERROR", stop.arg(path)), aborted});

    ImportForm form(f.runtime, f.config);
    QVERIFY(f.run(form));
    f.rt.dialogs.verifyDone();
    // The progress counts the compressed file.
    QCOMPARE(form.driver().state().FILESIZE, file.size());
    const double shown = control<QLabel>(form, "Percent")->property("value").toDouble();
    QVERIFY2(qAbs(shown - percent) < 0.1, qPrintable(QString::number(shown)));
    if (stop.isEmpty())
        QCOMPARE(shown, 1.0);
    QCOMPARE(f.files({"/ftp/pub/win3/big"}), generatedRows(files));
    QCOMPARE(f.fileCount(), files);
    QCOMPARE(f.categoryCount(), files > 0 ? 1 : 0);
    f.verifyStamped();
}

void ImportGzipTest::barFollowsTheCompressedFile()
{
    // 30 steps of 100 lines: after each, the bar stands where the import is
    // in the file, not ahead of it (the text is ten times the file).
    const QByteArray file = gzipped(generatedIndex(2998));
    Fixture f;
    QVERIFY(f.setUp(QStringLiteral("1"), 100, gzName));
    QVERIFY(f.writeIndex(file, gzName));
    QVERIFY(f.writeSettings());
    f.expect({success});
    RecordingScreen screen;
    ImportDriver driver(f.runtime, f.config, screen);
    driver.setTickBudget(0); // one step a tick
    driver.openForm();
    driver.openPage();
    for (int step = 1; step <= 30; ++step) {
        driver.tick();
        QCOMPARE(driver.state().RECORDSREAD, step * 100);
        QVERIFY(!screen.percents.isEmpty());
        const double shown = screen.percents.last();
        QVERIFY2(qAbs(shown - step / 30.0) <= 0.03,
                 qPrintable(QStringLiteral("step %1: %2").arg(step).arg(shown)));
    }
    QCOMPARE(screen.percents.last(), 1.0);
    for (int ticks = 0; ticks < 10 && !driver.isClosed(); ++ticks)
        driver.tick();
    QVERIFY(driver.isClosed());
    QCOMPARE(f.fileCount(), 2998);
}

QTEST_MAIN(ImportGzipTest)
#include "tst_importgzip.moc"
