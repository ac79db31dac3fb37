#pragma once

#include <QString>

#include <memory>

namespace tarnwick {

class Catalogue;
class IndexParser;

// Feeds lines to the parser inside transactions that end with a work step:
// endStep() commits when half a second of import work has passed since the
// last commit, finish() always commits. Used by the import form and the
// benchmark alike, so both store rows the same way.
class ImportSession {
public:
    ImportSession(Catalogue &catalogue, IndexParser &parser);
    ~ImportSession(); // rolls nothing back: commits what was handled

    bool handleLine(const QString &line);
    bool endStep();
    bool finish();
    QString errorText() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace tarnwick
