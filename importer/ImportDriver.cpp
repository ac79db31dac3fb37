#include "ImportDriver.h"

#include "ImportLock.h"
#include "ImportSession.h"
#include "IndexFileReader.h"
#include "IndexParser.h"

#include "catalogue/SourceTable.h"
#include "shared/IniFile.h"
#include "shared/Settings.h"
#include "time/TimeLib.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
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

class FileLines final : public IndexLines {
public:
    bool open(const QString &path) override { return reader_.open(path); }
    void close() override { reader_.close(); }
    bool readLine(QString &line) override { return reader_.readLine(line); }
    bool atEnd() const override { return reader_.atEnd(); }
    qint64 position() const override { return reader_.position(); }
    qint64 size() const override { return reader_.size(); }
    QString errorText() const override { return reader_.errorText(); }

private:
    IndexFileReader reader_;
};

// N of "sleepEveryNth"; 0 (never yield) for blank, 0, negative or not a number.
qint64 yieldInterval(const QString &text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}
} // namespace

std::unique_ptr<IndexLines> openIndexFileReader()
{
    return std::make_unique<FileLines>();
}

ImportDriver::ImportDriver(Runtime &runtime, const Configuration &config, ImportScreen &screen)
    : runtime_(runtime), config_(config), screen_(screen), catalogue_(config.aliases),
      linesFactory_(&openIndexFileReader)
{
}

ImportDriver::~ImportDriver()
{
    // The session commits what was handled; nothing is shown from here.
    session_.reset();
    parser_.reset();
}

void ImportDriver::setIndexLinesFactory(std::function<std::unique_ptr<IndexLines>()> factory)
{
    linesFactory_ = std::move(factory);
}

QString ImportDriver::errorReportTitle()
{
    return QStringLiteral("Run-time Error");
}

QString ImportDriver::errorReportText(const QString &error)
{
    return QStringLiteral("top\n\n") + error + QStringLiteral("\n\nbottom");
}

void ImportDriver::openForm()
{
    const QString yield = readIniKey(config_.aliases.settingsFile(), importSection,
                                     QStringLiteral("YieldStatus"));
    screen_.setModal(yield == QLatin1String("False"));
}

void ImportDriver::openPage()
{
    opened_ = true;
    screen_.resetBox();
    setPercent(0);
    const QSize track = screen_.backgroundSize();
    state_.WIDTH = track.width();
    state_.HEIGHT = track.height();
    state_.USERABORT = false;
    state_.STARTTIME = runtime_.clock.timeOfDay();

    readImportINI(config_.aliases.settingsFile(), importSection, state_.YIELDSTATUS,
                  state_.THESOURCENAME, state_.SLEEPEVERYNTH, state_.DIALOGTITLE);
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
    knownRoutine_ = IndexParser::isKnownRoutine(state_.IMPORTROUTINE);
    // A step of no lines would never read the file; the run goes on with the
    // default and says so.
    if (state_.IMPORTINTERLEAVE < 1) {
        runtime_.status.show(QStringLiteral("Import Interleave of %1 is %2: %3 lines are read per work step.")
                                 .arg(state_.THESOURCENAME)
                                 .arg(state_.IMPORTINTERLEAVE)
                                 .arg(defaultInterleave));
        state_.IMPORTINTERLEAVE = defaultInterleave;
    }
    screen_.showYieldPicture(state_.YIELDSTATUS == QLatin1String("False"));
}

void ImportDriver::completeOpen()
{
    const QString cica = config_.aliases.directory(cicaAlias);
    const QString importName = getSourceFileName(config_.aliases, cicaAlias,
                                                 QStringLiteral("source"), state_.THESOURCENAME);
    state_.PATHNAME = importName.isEmpty() ? cica + QLatin1Char('/')
                                           : config_.aliases.filePath(cicaAlias, importName);
    state_.ASCII_PATHNAME = catalogue_.path(Table::Category);
    state_.USERABORT = false;
    state_.WEAREDONE = false;
    state_.RECORDSREAD = 0;
    screen_.setSleepEvery(state_.SLEEPEVERYNTH);

    // Told at once, before any table is touched; a folder where no lock can
    // be had is one where the import cannot write either, and says so there.
    lock_ = std::make_unique<ImportLock>(cica);
    if (lock_->tryLock() == ImportLock::Result::HeldElsewhere) {
        runtime_.dialogs.stop(QStringLiteral("ERROR"),
                              QStringLiteral("Another import into the catalogue in '%1' is running. "
                                             "Wait until it has ended, then import again.")
                                  .arg(cica));
        state_.USERABORT = true;
        close();
        return;
    }

    if (!catalogue_.open(Table::Category))
        runtime_.status.show(QStringLiteral("Not Found"));
    if (!catalogue_.open(Table::Files))
        runtime_.dialogs.stop(QStringLiteral("Not Found"), QStringLiteral(":cica:files.db"));

    // A blank "Import Name" leaves only the directory, where no index file is.
    if (importName.isEmpty() || !QFileInfo::exists(state_.PATHNAME)) {
        runtime_.dialogs.stop(QStringLiteral("ERROR"), QStringLiteral("Import")
                                  + QStringLiteral(" file '") + state_.PATHNAME
                                  + QStringLiteral("' not found."));
        state_.USERABORT = true;
        close();
        return;
    }

    input_ = linesFactory_();
    if (!input_->open(state_.PATHNAME)) {
        readFailed();
        close();
        return;
    }
    state_.FILESIZE = input_->size();
    screen_.setDescription(QStringLiteral("Importing to Reference Database. ")
                           + QStringLiteral("\n From ") + state_.PATHNAME);
    screen_.setBoxColour(boxColour);
    setPercent(0);
    screen_.bringToTop();

    // FILES.DB in edit mode: an operation on a table that did not open.
    if (!catalogue_.isOpen(Table::Files)) {
        runtimeError(QStringLiteral("%1: the table is not open.").arg(catalogue_.path(Table::Files)));
        return;
    }
    screen_.startTimer(timerInterval);
}

QString ImportDriver::getImportNumber()
{
    Catalogue sources(config_.aliases);
    if (!sources.open(Table::Source)) {
        runtime_.dialogs.stop(QStringLiteral("Fatal Error"),
                              QStringLiteral("Unable to locate the import routine identifier."));
        return {};
    }
    // A name that no record has gives a blank routine, so no other source's
    // format is used for it.
    const Lookup<SourceRecord> record = SourceTable(sources).findByName(state_.THESOURCENAME);
    sources.close(Table::Source);
    if (!record)
        return {};
    state_.IMPORTINTERLEAVE = record->importInterleave;
    return record->importRoutine;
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
    // Stopped before the yield, so the yield cannot start another tick.
    screen_.stopTimer();
    if (state_.YIELDSTATUS == QLatin1String("False") && sleepEvery_ > 0
        && state_.RECORDSREAD % sleepEvery_ == 0) {
        yieldsAt_ << state_.RECORDSREAD;
        screen_.yieldOnce();
    }
    if (!closing_)
        doWork();
    inTick_ = false;
}

void ImportDriver::doWork()
{
    screen_.stopTimer();
    try {
        if (knownRoutine_)
            ensureSession();
        const int bound = state_.IMPORTINTERLEAVE;
        for (state_.INTERLEAVECOUNT = 1; state_.INTERLEAVECOUNT <= bound; ++state_.INTERLEAVECOUNT) {
            if (!input_->readLine(state_.INPUTBUFFER)) {
                readFailed();
            } else {
                ++state_.RECORDSREAD;
                if (knownRoutine_) {
                    if (!session_->handleLine(state_.INPUTBUFFER)) {
                        showParserFields();
                        if (!session_->lineRefused()) {
                            runtimeError(stepError());
                            return;
                        }
                        lineRefused();
                    }
                } else {
                    state_.USERABORT = true;
                    runtime_.dialogs.stop(QStringLiteral("Fatal Error"),
                                          QStringLiteral("The Import Routine number is undefined or illegal."));
                }
            }
            if (state_.USERABORT)
                state_.WEAREDONE = true;
            updatePercent();
            if (input_->atEnd())
                state_.WEAREDONE = true;
            if (state_.WEAREDONE)
                break;
        }
        // Nothing repaints during a step, so the parser's two fields are shown at
        // its end; a few times a second is all the eye can follow, and every
        // repaint of them costs the next step time.
        if (!fieldsShown_.isValid() || fieldsShown_.hasExpired(fieldsInterval) || state_.WEAREDONE) {
            showParserFields();
            fieldsShown_.start();
        }
        if (session_ && !session_->endStep()) {
            runtimeError(stepError());
            return;
        }
    } catch (const std::exception &e) {
        runtimeError(QString::fromLocal8Bit(e.what()));
        return;
    } catch (...) {
        runtimeError(QStringLiteral("An unexpected error stopped the work step."));
        return;
    }
    if (!closing_)
        screen_.startTimer(timerInterval);
}

void ImportDriver::ensureSession()
{
    if (session_)
        return;
    parser_ = std::make_unique<IndexParser>(catalogue_, state_.THESOURCENAME, state_.IMPORTROUTINE,
                                            config_.archiveHost);
    session_ = std::make_unique<ImportSession>(catalogue_, *parser_);
}

QString ImportDriver::stepError() const
{
    if (session_ && (session_->errorCode() & 0xff) == SQLITE_FULL)
        return QStringLiteral("The catalogue folder '%1' is full: database or disk is full. The rows "
                              "stored before are kept; free some space there, then import again to "
                              "complete the catalogue.")
            .arg(config_.aliases.directory(cicaAlias));
    QString error = session_ ? session_->errorText() : QString();
    if (error.isEmpty())
        error = catalogue_.lastError();
    if (error.isEmpty())
        error = QStringLiteral("A table operation failed.");
    return error;
}

void ImportDriver::lineRefused()
{
    // The line is named by its number: it may be far too long to show.
    runtime_.dialogs.stop(QStringLiteral("ERROR"),
                          QStringLiteral("The index file '%1' cannot be imported at line %2: %3.")
                              .arg(state_.PATHNAME)
                              .arg(state_.RECORDSREAD)
                              .arg(session_->errorText()));
    state_.USERABORT = true;
}

void ImportDriver::readFailed()
{
    // The reader's text names the file and the problem.
    QString problem = input_->errorText();
    if (problem.isEmpty())
        problem = QStringLiteral("The index file '%1' cannot be read.").arg(state_.PATHNAME);
    runtime_.dialogs.stop(QStringLiteral("ERROR"), problem);
    state_.USERABORT = true;
}

void ImportDriver::updatePercent()
{
    double read;
    if (state_.FILESIZE <= 0)
        read = input_->atEnd() ? 1.0 : 0.0; // an empty file is wholly read at its end
    else
        read = double(input_->position()) / double(state_.FILESIZE);
    state_.LPERCENT = std::clamp(read, 0.0, 1.0);
    setPercent(std::round(state_.LPERCENT * 100.0) / 100.0);
}

void ImportDriver::setPercent(double value)
{
    // The bar follows Percent only when it takes a new value.
    if (value == percent_)
        return;
    percent_ = value;
    screen_.setPercent(value);
    screen_.showBox(int(std::lround(state_.WIDTH * value)), state_.HEIGHT);
}

void ImportDriver::showParserFields()
{
    if (!parser_)
        return;
    screen_.setCategoryShown(parser_->categoryShown());
    screen_.setFileNameRead(parser_->fileNameRead());
}

void ImportDriver::runtimeError(const QString &error)
{
    runtime_.dialogs.stop(errorReportTitle(), errorReportText(error));
    runtime_.dialogs.stop(QStringLiteral("Import") + QStringLiteral(" Error"),
                          QStringLiteral("File import failed."));
    state_.USERABORT = true;
    close();
}

void ImportDriver::close()
{
    if (closing_)
        return;
    closing_ = true;
    screen_.stopTimer();

    // Ending FILES.DB's edit mode stores what the steps handled.
    if (session_) {
        bool stored = false;
        QString error;
        try {
            stored = session_->finish();
            if (!stored)
                error = stepError();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        } catch (...) {
            error = QStringLiteral("An unexpected error stopped the last commit.");
        }
        if (!stored) {
            // Already closing: the handler's boxes, without a second close.
            runtime_.dialogs.stop(errorReportTitle(), errorReportText(error));
            runtime_.dialogs.stop(QStringLiteral("Import") + QStringLiteral(" Error"),
                                  QStringLiteral("File import failed."));
            state_.USERABORT = true;
        }
        showParserFields();
    }
    session_.reset();
    parser_.reset();
    catalogue_.close(Table::Category);
    catalogue_.close(Table::Files);
    if (input_)
        input_->close();

    state_.ENDTIME = runtime_.clock.timeOfDay();
    state_.TIMEUSED = elapsedTime(state_.STARTTIME, state_.ENDTIME);

    if (state_.USERABORT)
        runtime_.dialogs.stop(QStringLiteral("Import") + QStringLiteral(" Aborted"),
                              QStringLiteral("Warning: You have aborted the file import procedure."));
    else
        runtime_.dialogs.information(QStringLiteral("Import"),
                                     QStringLiteral("Refernce Data were imported successfully")
                                         + QStringLiteral("\n\nImport Time = ") + state_.TIMEUSED);

    updateTimeUsed(state_.TIMEUSED);
    lock_.reset();
    closed_ = true;
    screen_.hideWindow();
    screen_.handBack();
}

void ImportDriver::updateTimeUsed(const QString &timeUsed)
{
    Catalogue sources(config_.aliases);
    bool stamped = sources.open(Table::Source);
    if (stamped) {
        SourceTable table(sources);
        // A name that no record has changes no other source's record.
        const Lookup<SourceRecord> record = table.findByName(state_.THESOURCENAME);
        if (record)
            stamped = table.stampImport(record->id, timeUsed, runtime_.clock.today());
        else
            stamped = !record.isFailed();
        sources.close(Table::Source);
    }
    if (!stamped)
        runtime_.dialogs.information(QStringLiteral("Update Error"),
                                     QStringLiteral("Unable to update the source database with the date and time of import."));
}

} // namespace tarnwick
