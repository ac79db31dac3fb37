#pragma once

#include <QString>

#include <chrono>
#include <memory>

namespace tarnwick {

class CatalogueWriter;
class IndexParser;

// Feeds lines to the parser inside transactions that end with a work step:
// endStep() commits when half a second of import work has passed since the
// last commit, or when the writer asks for it, finish() always commits. How
// the writer stores the rows in between is its own; a crash loses the lines
// of at most the last half second (and of what the writer kept back to store
// later, see its backend). Used by the import form and the benchmark alike,
// so both store rows the same way.
class ImportSession {
public:
    // Work older than this is committed at the end of the step.
    static constexpr qint64 defaultCommitIntervalMs = 500;
    // What the writer may take at the end of a step for work of its own.
    static constexpr std::chrono::milliseconds boundaryBudget{25};

    ImportSession(CatalogueWriter &writer, IndexParser &parser,
                  qint64 commitIntervalMs = defaultCommitIntervalMs);
    ~ImportSession(); // rolls nothing back: commits what was handled

    // False when the line's table work failed, or the parser refused the
    // line; the rows of the lines before it stay and are committed by the
    // next endStep() or finish().
    bool handleLine(const QString &line);
    // After the last line: the parser writes what it kept back; as handleLine().
    bool endInput();
    bool endStep();
    bool finish();
    QString lastError() const;
    // The last failure was a full disk.
    bool diskFull() const;
    // The last failure was a line the parser refused, not a table operation.
    bool lineRefused() const;
    // The writer's look, after finish(), at what of its rows another program removed.
    QString rowsRemovedBehind();

    // Commits so far, for tests and the benchmark.
    int commits() const;
    // The next endStep() commits.
    bool commitDue() const;

private:
    template <class Work>
    bool parse(Work work);
    bool begin();

    struct State;
    std::unique_ptr<State> d;
};

} // namespace tarnwick
