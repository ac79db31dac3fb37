#include "ImportDriver.h"

#include "ImportLock.h"
#include "IndexImport.h"

#include "shared/IniFile.h"
#include "shared/Settings.h"
#include "time/TimeLib.h"

#include <QFileInfo>

#include <cmath>
#include <exception>

namespace tarnwick {

namespace {
const QString cicaAlias = QStringLiteral(":cica:");
const QString importSection = QStringLiteral("Import");
constexpr int boxColour = 65535;
constexpr int timerInterval = 1;
// Lines a step when the source's "Import Interleave" is below 1 (the
// column's default is 0): the delivered sources' value.
constexpr int defaultInterleave = 100;

// "YieldStatus" is "False" for a modal run, "True" for a normal one.
bool isModalRun(const QString &yieldStatus)
{
    return yieldStatus == QLatin1String("False");
}

// N of "sleepEveryNth"; 0 (never yield) for blank, 0, negative or not a number.
qint64 yieldInterval(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}
} // namespace

ImportDriver::ImportDriver(Runtime &runtime, const Configuration &config, ImportScreen &screen)
    : runtime_(runtime), config_(config), screen_(screen), catalogue_(openCatalogue(config.aliases))
{
}

ImportDriver::~ImportDriver()
{
    // The import commits what was handled; nothing is shown from here.
    import_.reset();
}

void ImportDriver::openForm()
{
    state_.modal = isModalRun(readIniKey(config_.aliases.settingsFile(), importSection,
                                         QStringLiteral("YieldStatus")));
    screen_.setModal(state_.modal);
}

void ImportDriver::openPage()
{
    opened_ = true;
    screen_.resetBox();
    setPercent(0);
    state_.USERABORT = false;
    state_.STARTTIME = runtime_.clock.timeOfDay();

    QString yieldStatus;
    readImportINI(config_.aliases.settingsFile(), importSection, yieldStatus, state_.THESOURCENAME,
                  state_.SLEEPEVERYNTH, state_.DIALOGTITLE);
    state_.modal = isModalRun(yieldStatus);
    sleepEvery_ = yieldInterval(state_.SLEEPEVERYNTH);
    screen_.setTitle(state_.DIALOGTITLE);

    completeOpen();
    if (closing_)
        return;

    state_.IMPORTROUTINE = getImportNumber();
    if (state_.IMPORTROUTINE.isEmpty()) {
        state_.USERABORT = true;
        close();
        return;
    }
    // A step of no lines would never read the file; the run goes on with the
    // default and says so.
    if (state_.IMPORTINTERLEAVE < 1) {
        runtime_.status.show(QStringLiteral("Import Interleave of %1 is %2: %3 lines are read per work step.")
                                 .arg(state_.THESOURCENAME, QString::number(state_.IMPORTINTERLEAVE),
                                      QString::number(defaultInterleave)));
        state_.IMPORTINTERLEAVE = defaultInterleave;
    }
    screen_.showYieldPicture(state_.modal);
}

void ImportDriver::completeOpen()
{
    const QString cica = config_.aliases.directory(cicaAlias);
    // The source's record, read once for the whole run: the index file's
    // name, the routine, the interleave, and the record the close stamps.
    {
        Lookup<SourceRecord> record = Lookup<SourceRecord>::failed();
        if (catalogue_->open(Table::Source))
            record = catalogue_->sourceByName(state_.THESOURCENAME);
        catalogue_->close(Table::Source);
        sourceUnread_ = record.isFailed();
        source_ = std::move(record).record();
    }
    const QString importName = source_ ? source_->importName : QString();
    state_.PATHNAME = importName.isEmpty() ? cica + QLatin1Char('/')
                                           : config_.aliases.filePath(cicaAlias, importName);
    state_.ASCII_PATHNAME = catalogue_->tableLocation(Table::Category);
    state_.USERABORT = false;
    state_.WEAREDONE = false;
    state_.RECORDSREAD = 0;
    screen_.setSleepEvery(state_.SLEEPEVERYNTH);

    // Told at once, before any table is touched; a folder where no lock can
    // be had is one where the import cannot write either, and says so there.
    lock_ = std::make_unique<ImportLock>(cica);
    if (lock_->tryLock(ImportLock::Task::Import, state_.THESOURCENAME) == ImportLock::Result::HeldElsewhere) {
        const std::optional<ImportLock::Holder> holder = lock_->holder();
        const QString running = holder && holder->task == ImportLock::Task::Clean
            ? QStringLiteral("A Clean of the catalogue in '%1' is running (%2).")
            : QStringLiteral("Another import into the catalogue in '%1' is running (%2).");
        runtime_.dialogs.stop(QStringLiteral("ERROR"),
                              running.arg(cica, ImportLock::holderText(holder))
                                  + QStringLiteral(" Wait until it has ended, then import again."));
        state_.USERABORT = true;
        close();
        return;
    }
    // Programs of other machines on the same catalogue server.
    if (catalogue_->lockSourceForImport(state_.THESOURCENAME) == CatalogueStore::SourceLock::HeldElsewhere) {
        runtime_.dialogs.stop(QStringLiteral("ERROR"),
                              QStringLiteral("Another import of %1 into the catalogue is running. Wait until it has ended, then import again.")
                                  .arg(state_.THESOURCENAME));
        state_.USERABORT = true;
        close();
        return;
    }

    if (!catalogue_->open(Table::Category))
        runtime_.status.show(QStringLiteral("Not Found"));
    if (!catalogue_->open(Table::Files))
        runtime_.dialogs.stop(QStringLiteral("Not Found"), QStringLiteral(":cica:files.db"));

    // A blank "Import Name" leaves only the directory, where no index file is.
    if (importName.isEmpty() || !QFileInfo::exists(state_.PATHNAME)) {
        runtime_.dialogs.stop(QStringLiteral("ERROR"),
                              QStringLiteral("Import file '%1' not found.").arg(state_.PATHNAME));
        state_.USERABORT = true;
        close();
        return;
    }

    writer_ = catalogue_->newWriter();
    import_ = std::make_unique<IndexImport>(*writer_, state_.THESOURCENAME, source_->importRoutine,
                                            config_.archiveHost);
    import_->setSourceAddress(source_->internetAddress);
    if (!(indexDevice_ ? import_->open(indexDevice_, state_.PATHNAME) : import_->open(state_.PATHNAME))) {
        readFailed(import_->openError());
        close();
        return;
    }
    state_.FILESIZE = import_->size();
    screen_.setDescription(QStringLiteral("Importing to Reference Database. \n From %1").arg(state_.PATHNAME));
    screen_.setBoxColour(boxColour);
    setPercent(0);
    screen_.bringToTop();

    // FILES.DB in edit mode: an operation on a table that did not open.
    if (!catalogue_->isOpen(Table::Files)) {
        runtimeError(QStringLiteral("%1: the table is not open.").arg(catalogue_->tableLocation(Table::Files)));
        return;
    }
    screen_.startTimer(timerInterval);
}

QString ImportDriver::getImportNumber()
{
    // A name that no record has gives a blank routine, so no other source's
    // format is used for it.
    if (!source_)
        return {};
    state_.IMPORTINTERLEAVE = source_->importInterleave;
    return source_->importRoutine;
}

void ImportDriver::tick()
{
    if (closing_ || inTick_)
        return;
    inTick_ = true;
    ++ticks_;
    if (state_.WEAREDONE || state_.USERABORT) {
        screen_.stopTimer();
        close();
        inTick_ = false;
        return;
    }
    // Steps follow one another for up to the tick's budget, each as a tick
    // of its own would run it: the modal run's yield first, then the step.
    // A tick of one step would leave the 1 ms of the timer idle after it. A
    // step that commits opens a tick, so the commit never adds to a full one.
    QElapsedTimer spent;
    spent.start();
    do {
        // Stopped before the yield, so the yield cannot start another tick.
        screen_.stopTimer();
        if (state_.modal && sleepEvery_ > 0 && state_.RECORDSREAD % sleepEvery_ == 0) {
            yieldsAt_ << state_.RECORDSREAD;
            screen_.yieldOnce();
        }
        if (!closing_)
            doWork();
    } while (!closing_ && !state_.WEAREDONE && !state_.USERABORT && spent.elapsed() < tickBudgetMs_
             && !import_->commitDue());
    inTick_ = false;
}

void ImportDriver::doWork()
{
    screen_.stopTimer();
    ++steps_;
    try {
        const IndexImport::StepResult step = import_->step(state_.IMPORTINTERLEAVE);
        state_.RECORDSREAD = import_->linesRead();
        updatePercent();
        switch (step.stop) {
        case IndexImport::Stop::None:
            break;
        case IndexImport::Stop::End:
            state_.WEAREDONE = true;
            break;
        case IndexImport::Stop::ReadFailed:
            readFailed(step.problem);
            break;
        case IndexImport::Stop::UnknownRoutine:
            state_.USERABORT = true;
            runtime_.dialogs.stop(QStringLiteral("Fatal Error"),
                                  QStringLiteral("The Import Routine number is undefined or illegal."));
            break;
        case IndexImport::Stop::LineRefused:
            showParserFields();
            lineRefused(step.problem);
            break;
        case IndexImport::Stop::TableFailed:
            showParserFields();
            runtimeError(stepError());
            return;
        case IndexImport::Stop::NotTheFormat:
            state_.USERABORT = true;
            runtime_.dialogs.stop(QStringLiteral("ERROR"),
                                  QStringLiteral("The index file '%1' is not a listing of the %2 format: none of its lines has that format's shape. Check the source's Import Name and Import Routine #.")
                                      .arg(state_.PATHNAME, step.problem));
            break;
        }
        if (state_.USERABORT)
            state_.WEAREDONE = true;
        // Nothing repaints during a step, so the parser's two fields are shown at
        // its end; a few times a second is all the eye can follow, and every
        // repaint of them costs the next step time.
        if (!fieldsShown_.isValid() || fieldsShown_.hasExpired(fieldsInterval) || state_.WEAREDONE) {
            showParserFields();
            fieldsShown_.start();
        }
        if (!step.stored) {
            runtimeError(stepError());
            return;
        }
    } catch (const std::exception &e) {
        stepThrew(QString::fromLocal8Bit(e.what()));
        return;
    } catch (...) {
        stepThrew(QStringLiteral("An unexpected error stopped the work step."));
        return;
    }
    if (!closing_)
        screen_.startTimer(timerInterval);
}

void ImportDriver::stepThrew(const QString &error)
{
    // The lines read before the throw count as read.
    state_.RECORDSREAD = import_->linesRead();
    updatePercent();
    runtimeError(error);
}

QString ImportDriver::stepError() const
{
    if (import_->diskFull() && !config_.aliases.catalogueServer().isEmpty())
        return QStringLiteral("The disk of the catalogue server is full: %1 The rows stored before are kept; free some space there, then import again to complete the catalogue.")
            .arg(import_->lastError());
    if (import_->diskFull())
        return QStringLiteral("The catalogue folder '%1' is full: database or disk is full. The rows stored before are kept; free some space there, then import again to complete the catalogue.")
            .arg(config_.aliases.directory(cicaAlias));
    QString error = import_->lastError();
    if (error.isEmpty())
        error = catalogue_->lastError();
    if (error.isEmpty())
        error = QStringLiteral("A table operation failed.");
    return error;
}

void ImportDriver::lineRefused(const QString &problem)
{
    // The line is named by its number: it may be far too long to show.
    runtime_.dialogs.stop(QStringLiteral("ERROR"),
                          QStringLiteral("The index file '%1' cannot be imported at line %2: %3.")
                              .arg(state_.PATHNAME, QString::number(state_.RECORDSREAD), problem));
    state_.USERABORT = true;
}

void ImportDriver::readFailed(const QString &problem)
{
    // The reader's text names the file and the problem.
    runtime_.dialogs.stop(QStringLiteral("ERROR"),
                          problem.isEmpty()
                              ? QStringLiteral("The index file '%1' cannot be read.").arg(state_.PATHNAME)
                              : problem);
    state_.USERABORT = true;
}

void ImportDriver::updatePercent()
{
    state_.LPERCENT = import_->progress();
    setPercent(std::round(state_.LPERCENT * 100.0) / 100.0);
}

void ImportDriver::setPercent(double value)
{
    // The bar follows Percent only when it takes a new value.
    if (value == percent_)
        return;
    percent_ = value;
    screen_.setPercent(value);
}

void ImportDriver::showParserFields()
{
    if (!import_)
        return;
    screen_.setCategoryShown(import_->parser().categoryShown());
    screen_.setFileNameRead(import_->parser().fileNameRead());
}

void ImportDriver::runtimeError(const QString &error)
{
    showErrorReport(error);
    close();
}

void ImportDriver::showErrorReport(const QString &error)
{
    runtime_.dialogs.stop(QStringLiteral("Run-time Error"), QStringLiteral("top\n\n%1\n\nbottom").arg(error));
    runtime_.dialogs.stop(QStringLiteral("Import Error"), QStringLiteral("File import failed."));
    state_.USERABORT = true;
}

void ImportDriver::close()
{
    if (closing_)
        return;
    closing_ = true;
    screen_.stopTimer();
    // Ending FILES.DB's edit mode stores what the steps handled; with large
    // tables that and the final copy of the -wal file take long, so once
    // the run is past its opening they run aside. A run that ends in its
    // opening has written nothing and closes at once.
    if (ticks_ > 0)
        screen_.runAside([this] { storeAndCloseTables(); }, [this] { reportAndStamp(); });
    else {
        storeAndCloseTables();
        reportAndStamp();
    }
}

void ImportDriver::storeAndCloseTables()
{
    if (import_) {
        stored_ = false;
        try {
            stored_ = import_->finish();
            if (!stored_)
                storeError_ = stepError();
            else if (!state_.USERABORT)
                removedBehind_ = import_->rowsRemovedBehind();
        } catch (const std::exception &e) {
            storeError_ = QString::fromLocal8Bit(e.what());
        } catch (...) {
            storeError_ = QStringLiteral("An unexpected error stopped the last commit.");
        }
    }
    catalogue_->close(Table::Category);
    catalogue_->close(Table::Files);
}

void ImportDriver::reportAndStamp()
{
    if (import_) {
        // Already closing: the handler's boxes, without a second close.
        if (!stored_)
            showErrorReport(storeError_);
        showParserFields();
        oddLines_ = import_->parser().oddLines();
        formatName_ = import_->parser().formatName();
    }
    // The index was read to its end, but the catalogue does not hold it.
    if (!removedBehind_.isEmpty()) {
        runtime_.dialogs.stop(QStringLiteral("ERROR"), removedBehind_);
        state_.USERABORT = true;
    }
    import_.reset();
    // The import's objects go before its writer; the tables closed aside.
    writer_.reset();

    state_.ENDTIME = runtime_.clock.timeOfDay();
    state_.TIMEUSED = elapsedTime(state_.STARTTIME, state_.ENDTIME);

    if (state_.USERABORT)
        runtime_.dialogs.stop(QStringLiteral("Import Aborted"),
                              QStringLiteral("Warning: You have aborted the file import procedure."));
    else if (oddLines_ == 0)
        runtime_.dialogs.information(QStringLiteral("Import"),
                                     QStringLiteral("Refernce Data were imported successfully\n\nImport Time = %1")
                                         .arg(state_.TIMEUSED));
    else
        runtime_.dialogs.information(QStringLiteral("Import"),
                                     QStringLiteral("Refernce Data were imported successfully\n\nImport Time = %1\n\n%2 of the index file's lines had no shape of the %3 format and were skipped.")
                                         .arg(state_.TIMEUSED,
                                              QString::number(oddLines_),
                                              formatName_));

    // updateTimeUsed: SOURCE.DB's write waits for the disk.
    const QDate today = runtime_.clock.today();
    if (ticks_ > 0)
        screen_.runAside([this, today] { stamped_ = stampSource(today); }, [this] { handBack(); });
    else {
        stamped_ = stampSource(today);
        handBack();
    }
}

bool ImportDriver::stampSource(const QDate &today)
{
    bool stamped = catalogue_->open(Table::Source);
    if (stamped) {
        // A name that no record has changes no other source's record; a
        // record that could not be read is not stamped either, and says so.
        if (source_)
            stamped = catalogue_->stampImport(source_->id, state_.TIMEUSED, today);
        else
            stamped = !sourceUnread_;
        catalogue_->close(Table::Source);
    }
    return stamped;
}

void ImportDriver::handBack()
{
    if (!stamped_)
        runtime_.dialogs.information(QStringLiteral("Update Error"),
                                     QStringLiteral("Unable to update the source database with the date and time of import."));
    lock_.reset();
    closed_ = true;
    screen_.hideWindow();
    screen_.handBack();
}

} // namespace tarnwick
