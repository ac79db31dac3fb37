#pragma once

#include <QString>

namespace tarnwick {

// What may be said of a catalogue server's connection string (a libpq
// connection string or URI, as `[Catalogue] server` holds it).

// Text that names the server for a message: its host, port, database and
// user, never its password, whatever form the string has.
QString describeConnectionString(const QString &connectionString);

// The connection string without a password in it, as key='value' pairs;
// `hadPassword` says whether it held one. Unchanged when it cannot be read.
QString withoutPassword(const QString &connectionString, bool *hadPassword);

} // namespace tarnwick
