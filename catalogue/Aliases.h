#pragma once

#include <QString>

namespace tarnwick {

// The two named directories, :cica: (catalogue tables, index files) and
// :priv: (the user's settings file, transfer log and answer table).
class Aliases {
public:
    Aliases() = default;
    Aliases(QString cicaDirectory, QString privDirectory);

    QString cica() const { return cica_; }
    QString priv() const { return priv_; }

    // The PostgreSQL server (a libpq connection string or URI) that holds the
    // tables of :cica:, SOURCE, CTGRY and FILES; empty when they are the
    // table files in the :cica: directory. The index files stay there either way.
    QString catalogueServer() const { return server_; }
    void setCatalogueServer(const QString &server) { server_ = server; }

    // The directory of ":cica:" or ":priv:", in any letter case; "" for others.
    QString directory(const QString &alias) const;

    // ":cica:source" -> <cica>/SOURCE.DB, ":PRIV:tarnset" -> <priv>/TARNSET.DB,
    // ":priv:get_cica.txt" -> <priv>/get_cica.txt. A name without extension is
    // the .DB table. An existing file whose name differs only in letter case is
    // found. Returns "" when the alias is unknown.
    QString resolve(const QString &aliasedName) const;

    // A file of the alias's directory, found without regard to letter case.
    QString filePath(const QString &alias, const QString &fileName) const;

    QString settingsFile() const;    // :priv:tarnset.ini
    QString transferLogFile() const; // :priv:get_cica.txt

private:
    QString cica_;
    QString priv_;
    QString server_;
};

} // namespace tarnwick
