/*
 * Runs the import window and its driver against small, generated and damaged index files and
 * checks what is shown, stored and stamped. Most of the work is table-driven: runs_data()
 * describes each run as a Case, and runs() sets up the fixture, starts the form, interferes as the
 * Case asks, waits for the finished signal and then compares. Expected message boxes must be
 * queued before the run reaches them. The other tests look at the unstarted window, at a driver
 * ticked by hand without a form, and at the window after a plain success.
 */
#include "ImportFormFixture.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tarnwick;
using namespace tarnwick::testing;

namespace {

// What stands at the index file's path.
enum class IndexKind { File, None, Directory, Fifo, Socket, Device, Unreadable };

// What the test does while the form runs.
enum class Action {
    None,
    ReadFailsAfter,      // the index is read through a device that fails after `at` bytes
    ThrowsAfter,         // ... through one that throws after `at` bytes
    LoseSourceAtStatus,  // SOURCE.DB is moved aside at the first status line text
    AbortAfterLines,     // Abort is clicked once `at` lines are read
    CloseAfterTicks,     // the window is closed once `at` ticks have run
    LoseSourceThenAbort, // SOURCE.DB is removed once `at` ticks have run, then Abort clicked
};

// What becomes of the source's record.
enum class Stamp { Made, NotMade, TableGone };

// One run of the form: what is set up, what happens, what it shows and leaves.
struct Case {
    // The rows name the fields they change with designated initialisers, which C++ accepts only in
    // declaration order, so moving a field here can break rows in runs_data().
    QString routine = QStringLiteral("1");
    // Lines read per work step. The nine lines of the small index take one step at 100 and three
    // steps at 4 (4 + 4 + 1).
    int interleave = 100;
    QString importName = indexName;
    bool categoryTable = true;
    bool filesTable = true;
    IndexKind kind = IndexKind::File;
    QByteArray index = smallIndex();
    // "False" makes the run modal, and runs() then expects an application-modal window; the
    // default gives a normal, non-modal run.
    QString yieldStatus = QStringLiteral("True");
    QString sleepEveryNth = QStringLiteral("250");
    Action action = Action::None;
    // The unit depends on the action: bytes for the two device actions, lines for AbortAfterLines,
    // ticks for the other two that use it.
    qint64 at = 0;

    QList<Box> boxes{success}; // "%index", "%cica": the paths
    QStringList status{};      // the status line's texts
    qint64 steps = -1;         // work steps; 0: closed in the opening; -1 where not checked
    qint64 recordsRead = -1;
    // The interleave the driver ends up with, checked where it differs from the one stored: 0 and
    // -5 both become 100.
    int interleaveUsed = -1;
    // A fraction rounded to two places, not a number up to 100: a read that fails after 275 of 333
    // bytes leaves 0.83.
    double percent = -1;
    // The driver's reading of sleepEveryNth. The two defaults belong together, so a row that
    // changes one usually has to set the other; unusable texts give 0.
    qint64 sleepEvery = 250;
    // Counts of lines read at which the driver yielded. It is compared in all rows, so the empty
    // default states that no yield took place.
    QList<qint64> yieldsAt{};
    bool partWay = false;     // stops before the index's last line
    bool keptSaid = false;    // the status line ends with what the Abort kept
    // For an index whose other lines are all file rows, the files stored must equal the lines read
    // less this number, wherever the Abort happened to fall.
    qint64 headingLines = -1; // set: every other line read is a file row
    // Unset means not checked, while an empty list would demand an empty table. A row that sets
    // this must set files too, because runs() reads both together.
    std::optional<QStringList> categories{}; // "Category Name|Path Name"
    std::optional<QStringList> files{};      // "Path Name|File Name|Description", all there are
    qint64 categoryCount = -1;
    qint64 fileCount = -1;
    Stamp stamp = Stamp::Made;
};

// Puts at the index file's path what a case names; a socket stays bound
// while this lives.
class IndexPlace {
public:
    // Closes the bound socket; its descriptor has to stay open while the form looks at the path.
    ~IndexPlace()
    {
        if (socket_ >= 0)
            ::close(socket_);
    }
    // Returns false when the object could not be made, so that the test stops there and does not
    // run against the wrong kind of path. The bytes matter only for File and Unreadable.
    bool make(Fixture &f, IndexKind kind, const QByteArray &bytes)
    {
        const QByteArray native = QFile::encodeName(f.indexPath());
        switch (kind) {
        case IndexKind::File:
            return f.writeIndex(bytes);
        case IndexKind::None:
            return true;
        case IndexKind::Directory:
            return QDir().mkpath(f.indexPath());
        case IndexKind::Fifo:
            return ::mkfifo(native.constData(), 0600) == 0;
        case IndexKind::Socket: {
            socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The name must be strictly shorter than sun_path: the address was zeroed, so at least
            // one zero byte then remains after the copy to end the path.
            if (socket_ < 0 || size_t(native.size()) >= sizeof address.sun_path)
                return false;
            std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
            return ::bind(socket_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        }
        case IndexKind::Device:
            // A link to the null device stands in for a device node, which would need root to
            // create. The form must judge what the link leads to.
            return QFile::link("/dev/null", f.indexPath());
        case IndexKind::Unreadable:
            // The content is written first, as the permissions that remain allow the owner to
            // write but not to read.
            return f.writeIndex(bytes) && QFile::setPermissions(f.indexPath(), QFile::WriteOwner);
        }
        return false;
    }

private:
    int socket_ = -1;
};

} // namespace

// Lets a Case travel through QVariant, which addColumn and QFETCH rely on. The macro specialises a
// Qt template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Case)

class ImportFormTest : public QObject {
    Q_OBJECT
private slots:
    void screenHasItsControls();
    void driverStepsByHand();
    void runs_data();
    void runs();
    void windowAfterASuccessfulRun();
};

// Looks at the window as constructed, before start(): the controls exist under their names, and
// the bar and both yield pictures are still hidden.
void ImportFormTest::screenHasItsControls()
{
    Fixture f;
    ImportForm form(f.runtime, f.config);
    QCOMPARE(form.windowTitle(), QStringLiteral("Import Progress"));
    for (const char *name : {"Description", "Background", "Box", "Percent", "DescriptionDisplay",
                             "FileNameRead", "AbortButton", "NoYieldBMP", "YieldBMP", "SleepEvery"})
        QVERIFY2(form.findChild<QWidget *>(QLatin1String(name)), name);
    // The size is fixed in inches, 4.0 by 1.9, and turned into pixels by the screen's logical DPI;
    // at 96 DPI that is 384 by 182.
    QCOMPARE(form.width(), qRound(4.0 * form.logicalDpiX()));
    QCOMPARE(form.height(), qRound(1.9 * form.logicalDpiY()));

    auto *abort = control<QPushButton>(form, "AbortButton");
    QCOMPARE(abort->text(), QStringLiteral("Abort"));
    QVERIFY(!abort->icon().isNull());
    auto *box = control<QFrame>(form, "Box");
    QVERIFY(box->isHidden());
    QCOMPARE(box->size(), QSize(0, 0));
    // The parents matter because a child's position counts from its parent: the bar and its
    // percentage are placed within the track, and the interval label within the yield picture.
    QCOMPARE(box->parentWidget(), control<QWidget>(form, "Background"));
    QCOMPARE(control<QLabel>(form, "Percent")->parentWidget(), control<QWidget>(form, "Background"));
    QCOMPARE(control<QLabel>(form, "SleepEvery")->parentWidget(), control<QWidget>(form, "YieldBMP"));
    QVERIFY(control<QWidget>(form, "NoYieldBMP")->isHidden());
    QVERIFY(control<QWidget>(form, "YieldBMP")->isHidden());
}

// Calls the driver directly with a recording screen and no event loop, so that each tick happens
// exactly when the test asks and the timer calls can be compared one by one.
void ImportFormTest::driverStepsByHand()
{
    Fixture f;
    QVERIFY(f.setUp(QStringLiteral("1"), 3));
    QVERIFY(f.writeIndex(smallIndex()));
    QVERIFY(f.writeSettings(QStringLiteral("False")));
    RecordingScreen screen;
    ImportDriver driver(f.runtime, f.config, screen);
    driver.setTickBudget(0); // one step a tick

    driver.openForm();
    QVERIFY(screen.modal);
    driver.openPage();
    QCOMPARE(screen.title, sourceDescription);
    QCOMPARE(screen.boxColour, 65535);
    QVERIFY(screen.boxReset);
    QVERIFY(screen.percents.isEmpty()); // Percent stays 0 until a line is read
    QCOMPARE(driver.state().FILESIZE, 333);
    QCOMPARE(screen.timer, QStringList{QStringLiteral("start 1")});

    // One step of three lines, 126 of the 333 bytes; the timer is off while it runs.
    screen.timer.clear();
    driver.tick();
    QCOMPARE(screen.timer, (QStringList{"stop", "stop", "start 1"}));
    QCOMPARE(driver.state().RECORDSREAD, 3);
    // 126 / 333 is 0.378..., which the driver rounds to 0.38.
    QCOMPARE(driver.percent(), 0.38);
    QCOMPARE(screen.percents, QList<double>{0.38});
    // The settings make this a modal run, and the yield is recorded with the count before the
    // step: 0 lines read, not 3.
    QCOMPARE(driver.yieldsAt(), QList<qint64>{0});

    // Abort between steps: the next tick closes without reading on.
    driver.abort();
    // The box is expected only now because abort() merely leaves a request; the tick that follows
    // shows it and closes.
    f.expect({aborted});
    driver.tick();
    f.rt.dialogs.verifyDone();
    QVERIFY(driver.isClosed());
    QVERIFY(!screen.timerRunning);
    QVERIFY(screen.hidden);
    QCOMPARE(screen.handedBack, 1);
    QCOMPARE(driver.state().RECORDSREAD, 3);
    // The three lines read were two heading lines and one file row. That row survives the Abort,
    // and the source is stamped all the same.
    QCOMPARE(f.fileCount(), 1);
    f.verifyStamped();

    driver.tick(); // a late tick after the close does nothing
    QCOMPARE(screen.handedBack, 1);
}

// Lists the runs. Each row states only what differs from a successful import of the small index
// with routine 1, and the -1 and unset fields of Case leave a result unchecked.
void ImportFormTest::runs_data()
{
    QTest::addColumn<Case>("c");
    auto row = [](const char *name, const Case &c) { QTest::newRow(name) << c; };
    const Box fatal = stopBox(QStringLiteral("Fatal Error"),
                              QStringLiteral("The Import Routine number is undefined or illegal."));
    const QByteArray small = smallIndex();
    // The blank before the bar belongs to the category name: the text between "Index of " and "in"
    // is stored with its trailing space.
    const QStringList smallCategories{"Desktop Utilities |/ftp/pub/win3/desktop", "Games |/ftp/pub/win3/games"};
    // The lists are compared in order, and capitals sort before small letters, hence DESKTOP1.ZIP
    // ahead of clock20.zip.
    const QStringList smallFiles{"/ftp/pub/win3/desktop|DESKTOP1.ZIP|A desktop utility",
                                 "/ftp/pub/win3/desktop|clock20.zip|Analog clock",
                                 "/ftp/pub/win3/games|cards.zip|",
                                 "/ftp/pub/win3/games|chess4.zip|Chess with a 3D board",
                                 "/ftp/pub/win3/games|mines2.zip|Minesweeper clone"};

    row("routine 1", {.steps = 1, .recordsRead = 9, .categories = smallCategories, .files = smallFiles});
    // These routines read all nine lines yet store neither categories nor files, and still end
    // with the success box.
    for (const char *routine : {"3", "4", "5", "6"})
        row(qPrintable(QStringLiteral("routine %1 reads to the end").arg(routine)),
            {.routine = routine, .interleave = 4, .steps = 3, .recordsRead = 9, .categoryCount = 0, .fileCount = 0});
    // Undefined routines stop at the first line: the step, then the close.
    for (const char *routine : {"7", "0", "one"})
        row(qPrintable(QStringLiteral("routine %1 is undefined").arg(routine)),
            {.routine = routine, .boxes = {fatal, aborted}, .steps = 1, .recordsRead = 1, .fileCount = 0});
    // Zero steps and zero lines: the run closes before any tick, with the Abort box alone and no
    // fatal error.
    row("blank routine closes in the opening",
        {.routine = "", .boxes = {aborted}, .steps = 0, .recordsRead = 0, .fileCount = 0});

    row("no index file",
        {.kind = IndexKind::None,
         .boxes = {stopBox("ERROR", "Import file '%index' not found."), aborted},
         .steps = 0});
    // With no name to add, the path ends at the slash after the directory, and the message shows
    // it like that.
    row("blank Import Name",
        {.importName = "",
         .kind = IndexKind::None,
         .boxes = {stopBox("ERROR", "Import file '%cica/' not found."), aborted},
         .steps = 0});

    // Routine 3 never touches CTGRY.DB, so the run goes on to its end.
    row("no CTGRY.DB, routine 3", {.routine = "3", .categoryTable = false, .status = {"Not Found"}, .steps = 1});
    row("no CTGRY.DB, routine 1 fails at the first category",
        {.categoryTable = false,
         .index = "BEFORE.ZIP   951201 Listed before any heading\n" + small,
         .boxes = {runtimeError("no such table: ctgry.CTGRY"), importError, aborted},
         .status = {"Not Found"},
         .recordsRead = 4,
         .fileCount = 1});
    // The missing table is reported first, and then using it raises the run-time error. Both
    // happen in the opening, so no step runs and no category is written.
    row("no FILES.DB",
        {.filesTable = false,
         .boxes = {stopBox("Not Found", ":cica:files.db"),
                   runtimeError("%cica/FILES.DB: the table is not open."), importError, aborted},
         .steps = 0,
         .categoryCount = 0});
    // SOURCE.DB is read once, at the start of the opening: gone right after,
    // the run goes on with the record it read; only the stamp is lost.
    row("SOURCE.DB lost after the opening read it",
        {.routine = "3",
         .interleave = 4,
         .categoryTable = false,
         .action = Action::LoseSourceAtStatus,
         .boxes = {success, updateError},
         .status = {"Not Found"},
         .steps = 3,
         .recordsRead = 9,
         .stamp = Stamp::NotMade});
    // The indexes of the runs stopped part-way are large enough that a tick,
    // which runs steps for a while, cannot read them whole first.
    row("SOURCE.DB lost before the stamp",
        {.interleave = 1,
         .index = generatedIndex(300000),
         .action = Action::LoseSourceThenAbort,
         .at = 3,
         .boxes = {aborted, updateError},
         .partWay = true,
         .keptSaid = true,
         .stamp = Stamp::TableGone});

    // 0 is the column's default: a source added by hand without the field.
    for (const char *interleave : {"0", "-5"})
        row(qPrintable(QStringLiteral("Import Interleave %1").arg(interleave)),
            {.interleave = QString(interleave).toInt(),
             .status = {QStringLiteral("Import Interleave of CICA/Windows is %1: 100 lines are read per work step.").arg(interleave)},
             .steps = 1,
             .recordsRead = 9,
             .interleaveUsed = 100,
             .fileCount = 5});

    // The generated index starts with two heading lines for one category, so each line after them
    // must have left one file: an Abort at 20 lines would leave 18.
    row("Abort keeps the rows stored",
        {.interleave = 1,
         .index = generatedIndex(300000),
         .action = Action::AbortAfterLines,
         .at = 20,
         .boxes = {aborted},
         .partWay = true,
         .keptSaid = true,
         .headingLines = 2,
         .categoryCount = 1});
    row("closing the window is an Abort",
        {.interleave = 1,
         .index = generatedIndex(300000),
         .action = Action::CloseAfterTicks,
         .at = 2,
         .boxes = {aborted},
         .partWay = true,
         .keptSaid = true});

    // Pairs each kind of path with the reason the message must give. All of them are refused in
    // the opening, before a step is run.
    const std::tuple<const char *, IndexKind, const char *> odd[] = {
        {"index is a directory", IndexKind::Directory, "it is a directory"},
        // Before, the program hung in open() and no window came.
        {"index is a FIFO", IndexKind::Fifo, "it is a named pipe (FIFO), not a regular file"},
        {"index is a socket", IndexKind::Socket, "it is a socket, not a regular file"},
        {"index is a device, through a link", IndexKind::Device, "it is a character device, not a regular file"},
        {"index without permission", IndexKind::Unreadable, "Permission denied"}};
    for (const auto &[name, kind, problem] : odd)
        row(name,
            {.kind = kind,
             .boxes = {stopBox("ERROR", QStringLiteral("The index file '%index' cannot be read: %1.").arg(problem)), aborted},
             .steps = 0,
             .fileCount = 0});

    // The same nine lines with other line ends or a leading byte order mark must give the very
    // same categories and files as the plain index.
    QByteArray cr = small;
    cr.replace('\n', '\r');
    QByteArray crlf = small;
    crlf.replace("\n", "\r\n");
    const std::pair<const char *, QByteArray> lineEnds[] = {{"CR line ends", cr},
                                                            {"CR LF line ends", crlf},
                                                            {"byte order mark", "\xef\xbb\xbf" + small},
                                                            {"byte order mark and CR", "\xef\xbb\xbf" + cr}};
    for (const auto &[name, bytes] : lineEnds)
        row(name, {.interleave = 2, .index = bytes, .categories = smallCategories, .files = smallFiles});
    // All three texts are longer than 255 characters and must come back whole, with nothing cut
    // off.
    const QString category(300, 'C');
    const QString path = "/ftp/pub/win3/" + QString(270, 'p');
    const QString description(600, 'd');
    row("heading, path and description over 255 characters",
        {.interleave = 2,
         .index = ("** Index of " + category + " in ~" + path + "\n** Last Updated: 12/18/95 10:00\n"
                   + "LONG.ZIP     951218 " + description + "\n")
                      .toLatin1(),
         .categories = QStringList{category + " |" + path},
         .files = QStringList{path + "|LONG.ZIP|" + description}});
    const QByteArray twoFiles = "** Index of A in ~/a\nA.ZIP 951218 x\n";
    row("line over 1 MiB",
        {.interleave = 2,
         .index = twoFiles + "B.ZIP 951218 " + QByteArray(1024 * 1024, 'd') + "\nC.ZIP 951218 z\n",
         .boxes = {stopBox("ERROR", "The index file '%index' cannot be read: line 3 is longer than 1048576 bytes, the most an index line may hold."),
                   aborted},
         .categories = QStringList{"A |/a"},
         .files = QStringList{"/a|A.ZIP|x"}});
    const QByteArray half = "** " + QByteArray(500000, 'h') + "\n";
    row("heading group over 1 Mi characters",
        {.interleave = 2,
         .index = twoFiles + half + half + half + "** Index of B in ~/b\nB.ZIP 951218 y\n",
         .boxes = {stopBox("ERROR", "The index file '%index' cannot be imported at line 5: its heading group is longer than 1048576 characters, the most a heading may hold."),
                   aborted},
         .categories = QStringList{"A |/a"},
         .files = QStringList{"/a|A.ZIP|x"}});
    // The first seven lines of small.txt are its first 275 bytes.
    row("read error after seven lines keeps their rows",
        {.interleave = 3,
         .action = Action::ReadFailsAfter,
         .at = 275,
         .boxes = {stopBox("ERROR", "The index file '%index' cannot be read after byte 275: Input/output error."),
                   aborted},
         .recordsRead = 7,
         .percent = 0.83,
         .categoryCount = 2,
         .fileCount = 3});
    // Two heading lines and a little of the first file line, then a throw.
    row("exception during a step takes the error handler",
        {.interleave = 1,
         .action = Action::ThrowsAfter,
         .at = 93,
         .boxes = {runtimeError("the disk is on fire"), importError, aborted},
         .recordsRead = 2,
         .fileCount = 0});
    // Finding the end at once still counts as one step and one line read, and the bar must jump to
    // 100% although there are no bytes to measure against.
    row("empty index file ends at 100%",
        {.index = QByteArray(), .steps = 1, .recordsRead = 1, .fileCount = 0});

    // A modal run yields once every sleepEveryNth lines, counted at the ticks.
    for (const char *nth : {"0", "", "often", "-250"})
        row(qPrintable(QStringLiteral("modal, sleepEveryNth \"%1\" never yields").arg(nth)),
            {.interleave = 1, .yieldStatus = "False", .sleepEveryNth = nth, .steps = 9, .sleepEvery = 0, .fileCount = 5});
    // 998 files and two headings make 1000 lines, or 100 steps of ten. The count at a tick is a
    // multiple of 250 after every 25 ticks.
    row("modal, 10 a step: every 25th tick yields",
        {.interleave = 10,
         .index = generatedIndex(998),
         .yieldStatus = "False",
         .steps = 100,
         .recordsRead = 1000,
         .yieldsAt = {0, 250, 500, 750},
         .fileCount = 998});
    // A yield needs a count at a tick that 250 divides exactly. In steps of 7 the count passes 250
    // without meeting it, and the first match after 0 is 1750, or 250 steps. The 515th step reads
    // the last two of the 3600 lines.
    row("modal, 7 a step: every 250th tick yields",
        {.interleave = 7,
         .index = generatedIndex(3598),
         .yieldStatus = "False",
         .steps = 515,
         .recordsRead = 3600,
         .yieldsAt = {0, 1750, 3500},
         .fileCount = 3598});
    // The interval is still read as 250 here, but in a non-modal run it leads to no yield at all.
    row("normal run never yields",
        {.interleave = 10, .index = generatedIndex(998), .steps = 100, .recordsRead = 1000, .fileCount = 998});
}

// Plays one Case from set-up to stored result. The order matters: tables, settings and index exist
// before the form is built, boxes are queued before start(), and results are read only after the
// finished signal.
void ImportFormTest::runs()
{
    QFETCH(Case, c);
    // Root may read a file whatever its permission bits say, so the expected refusal would not
    // come.
    if (c.kind == IndexKind::Unreadable && geteuid() == 0)
        QSKIP("root reads every file");
    Fixture f;
    QVERIFY(f.setUp(c.routine, c.interleave, c.importName, c.categoryTable, c.filesTable));
    QVERIFY(f.writeSettings(c.yieldStatus, c.sleepEveryNth));
    IndexPlace place;
    QVERIFY(place.make(f, c.kind, c.index));
    f.expect(c.boxes);

    ImportForm form(f.runtime, f.config);
    // The driver is handed a pointer to this device, so it has to live until the run is over; it
    // is filled in only for the two actions that break reading.
    std::optional<BrokenDevice> device;
    if (c.action == Action::ReadFailsAfter || c.action == Action::ThrowsAfter) {
        device.emplace(c.index, c.at,
                       c.action == Action::ThrowsAfter ? BrokenDevice::Then::Throw : BrokenDevice::Then::Fail);
        // Unbuffered keeps QIODevice from reading ahead, so the failure comes at the byte the Case
        // names.
        QVERIFY(device->open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        form.driver().setIndexDevice(&*device);
    }
    const QString sourceFile = f.cica() + "/SOURCE.DB";
    const QString aside = f.dir.filePath("SOURCE.DB.aside");
    // The row using this also lacks CTGRY.DB, whose "Not Found" text is the first change of the
    // status line. The test for the moved file makes later changes do nothing.
    if (c.action == Action::LoseSourceAtStatus)
        connect(&f.rt.status, &StatusLine::changed, this, [&] {
            if (!QFile::exists(aside))
                QVERIFY(QFile::rename(sourceFile, aside));
        });

    // The spy is attached before start() so that no signal can be missed, even from a run that
    // closes in the opening.
    QSignalSpy finished(&form, &ImportForm::finished);
    form.start();
    const bool modal = c.yieldStatus == "False";
    QCOMPARE(form.windowModality(), modal ? Qt::ApplicationModal : Qt::NonModal);
    QCOMPARE(form.windowTitle(), sourceDescription);
    // A run that ends in the opening has closed within start(); the form
    // always hands back through the event loop.
    QCOMPARE(form.driver().isClosed(), c.steps == 0);
    // The unchecked value -1 also counts as still open here, so a row that closes in the opening
    // must say steps = 0.
    QCOMPARE(form.isVisible(), c.steps != 0);
    QCOMPARE(finished.count(), 0);

    auto *abortButton = control<QPushButton>(form, "AbortButton");
    switch (c.action) {
    case Action::AbortAfterLines:
        QTRY_VERIFY_WITH_TIMEOUT(form.driver().state().RECORDSREAD >= c.at, 20000);
        QTest::mouseClick(abortButton, Qt::LeftButton);
        break;
    case Action::CloseAfterTicks:
        QTRY_VERIFY_WITH_TIMEOUT(form.driver().ticks() >= c.at, 20000);
        QVERIFY(!form.close()); // refused: the next tick runs the closing sequence
        break;
    case Action::LoseSourceThenAbort:
        QTRY_VERIFY_WITH_TIMEOUT(form.driver().ticks() >= c.at, 20000);
        // Removed only after some ticks, when the opening has long read the record, and before the
        // Abort, so that the closing sequence finds no table to stamp.
        QVERIFY(QFile::remove(sourceFile));
        QTest::mouseClick(abortButton, Qt::LeftButton);
        break;
    default:
        break;
    }
    // Turns the event loop until the form hands back; a count of exactly one also rules out a
    // second signal by then.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    f.rt.dialogs.verifyDone();
    QVERIFY(form.isFinished());
    QVERIFY(form.isHidden());

    const ImportDriver &driver = form.driver();
    const ImportState &state = driver.state();
    QStringList status = c.status;
    // Where a stopped run ends depends on timing, so the sentence is built from the lines and
    // files actually counted. It comes after any texts the Case lists.
    if (c.keptSaid)
        status << QStringLiteral("The import stopped after %L1 lines of the index; the catalogue keeps %L2 files of %3.")
                      .arg(state.RECORDSREAD)
                      .arg(f.fileCount())
                      .arg(sourceName);
    QCOMPARE(f.rt.statusHistory, status);
    if (c.steps >= 0)
        QCOMPARE(driver.steps(), c.steps);
    // A tick runs steps for a while; the last tick closes.
    QVERIFY(driver.ticks() <= driver.steps() + 1);
    if (c.recordsRead >= 0)
        QCOMPARE(state.RECORDSREAD, c.recordsRead);
    if (c.interleaveUsed >= 0)
        QCOMPARE(state.IMPORTINTERLEAVE, c.interleaveUsed);
    // A stopped run must have read fewer lines than the index holds, or the Abort came too late to
    // test anything.
    if (c.partWay)
        QVERIFY(state.RECORDSREAD < c.index.count('\n'));
    QCOMPARE(driver.yieldsAt(), c.yieldsAt);
    QCOMPARE(driver.sleepEvery(), c.sleepEvery);
    // The label shows the setting as written, even "often" or a blank, while sleepEvery() is the
    // number made of it.
    QCOMPARE(control<QLabel>(form, "SleepEvery")->text(), c.sleepEveryNth);
    // A run that closed in the opening never ticked; then both pictures must still be hidden, and
    // the file size is not compared.
    const bool opened = driver.ticks() > 0;
    QCOMPARE(!control<QWidget>(form, "NoYieldBMP")->isHidden(), opened && modal);
    QCOMPARE(!control<QWidget>(form, "YieldBMP")->isHidden(), opened && !modal);
    // The picture shown says in words what it tells.
    const QStringList pictures = modal ? QStringList{"NoYieldBMP"} : QStringList{"YieldBMP", "SleepEvery"};
    for (const QString &name : pictures) {
        const QWidget *picture = control<QWidget>(form, qPrintable(name));
        QVERIFY2(!picture->accessibleName().isEmpty(), qPrintable(name));
        QVERIFY2(picture->toolTip().contains(modal ? QStringLiteral("Modal run") : QStringLiteral("Normal run")),
                 qPrintable(name));
        // A blank setting offers no number for the tooltip to quote.
        if (!c.sleepEveryNth.isEmpty())
            QVERIFY2(picture->toolTip().contains("every " + c.sleepEveryNth + " lines"), qPrintable(picture->toolTip()));
    }
    // The closing box stood over the import window.
    QCOMPARE(f.rt.dialogs.shown().last().owner.data(), &form);
    QVERIFY(f.rt.dialogs.shown().last().ownerVisible);
    if (opened)
        QCOMPARE(state.FILESIZE, c.index.size());

    // The bar spans Percent of the track, from its top left corner.
    auto *percent = control<QLabel>(form, "Percent");
    const double shown = percent->property("value").toDouble();
    // Looks through all the boxes instead of the last one, since a failed stamp adds an error box
    // after the success.
    const bool succeeded = std::any_of(c.boxes.cbegin(), c.boxes.cend(), [](const Box &b) {
        return b.kind == success.kind && b.title == success.title && b.text == success.text;
    });
    if (succeeded) {
        QCOMPARE(shown, 1.0);
        QCOMPARE(percent->text(), QStringLiteral("100.0%"));
    }
    if (c.percent >= 0)
        QCOMPARE(shown, c.percent);
    auto *box = control<QFrame>(form, "Box");
    const QSize track = control<QWidget>(form, "Background")->size();
    // The expected width is the track's width times the fraction, rounded to the nearest pixel: a
    // track of 200 at 0.83 gives 166. At zero the bar has no height either and stays hidden.
    QCOMPARE(box->geometry(), shown > 0 ? QRect(0, 0, int(std::lround(track.width() * shown)), track.height())
                                        : QRect(0, 0, 0, 0));
    QCOMPARE(box->isHidden(), shown == 0);

    if (c.categories) {
        QCOMPARE(f.categories(), *c.categories);
        // The empty path comes first, to catch files stored under no heading; the paths after it
        // are cut from the part behind the bar. Comparing the total count as well shows that no
        // file lies under some other path.
        QStringList paths{QString()};
        for (const QString &category : *c.categories)
            paths << category.section(u'|', 1);
        QCOMPARE(f.files(paths), *c.files);
        QCOMPARE(f.fileCount(), c.files->size());
    }
    if (c.categoryCount >= 0)
        QCOMPARE(f.categoryCount(), c.categoryCount);
    if (c.fileCount >= 0)
        QCOMPARE(f.fileCount(), c.fileCount);
    if (c.headingLines >= 0)
        QCOMPARE(f.fileCount(), state.RECORDSREAD - c.headingLines);

    switch (c.stamp) {
    case Stamp::Made:
        f.verifyStamped();
        break;
    case Stamp::NotMade:
        // The table must be moved back before it can be read; its elapsed time is then still blank
        // because the stamp had nowhere to go.
        QVERIFY(QFile::rename(aside, sourceFile));
        QCOMPARE(f.source()->importElapsedTime, QString());
        break;
    case Stamp::TableGone:
        // The closing sequence must not create the removed table anew.
        QVERIFY(!QFile::exists(sourceFile));
        break;
    }
}

// Checks, after a plain success, the state and labels that the table of runs does not look at.
void ImportFormTest::windowAfterASuccessfulRun()
{
    Fixture f;
    QVERIFY(f.setUp());
    QVERIFY(f.writeIndex(smallIndex()));
    QVERIFY(f.writeSettings());
    f.expect({success});
    ImportForm form(f.runtime, f.config);
    QVERIFY(f.run(form));
    f.rt.dialogs.verifyDone();

    const ImportState &state = form.driver().state();
    QCOMPARE(state.IMPORTROUTINE, QStringLiteral("1"));
    QCOMPARE(state.IMPORTINTERLEAVE, 100);
    QCOMPARE(state.PATHNAME, f.cica() + "/cicaindx.txt");
    QCOMPARE(state.ASCII_PATHNAME, f.cica() + "/CTGRY.DB");
    QCOMPARE(control<QLabel>(form, "Description")->text(),
             "Importing to Reference Database. \n From " + f.cica() + "/cicaindx.txt");
    auto *box = control<QFrame>(form, "Box");
    QCOMPARE(box->property("colour").toInt(), 65535);
    // The stored number keeps red in the lowest byte: 255 + 255 * 256 = 65535, with no blue, which
    // is the yellow expected here.
    QCOMPARE(box->palette().color(QPalette::Window), QColor(255, 255, 0));
    // The parser's fields at the end: the last category and the last file.
    QCOMPARE(control<QLabel>(form, "DescriptionDisplay")->text(), QStringLiteral("Games "));
    QCOMPARE(control<QLabel>(form, "FileNameRead")->text(), QStringLiteral("mines2.zip"));
}

QTEST_MAIN(ImportFormTest)
#include "tst_importform.moc"
