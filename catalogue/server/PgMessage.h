#pragma once

#include <QString>

namespace tarnwick::pg {

// libpq's text for a failed connection or command, as a box or a status line
// shows it: one line, or two when the server adds a detail or a hint. The
// severity labels ("FATAL:  ", "ERROR:  "), tabs, line breaks, the quoted
// statement and its caret are left out, and a fault libpq repeats for each
// address it tried is said once. A login refused for want of a password, or
// for a wrong one, says that the password comes from ~/.pgpass or PGPASSWORD;
// one refused on the local socket for the system user says how to use a password.
QString serverMessage(const char *libpqMessage);

} // namespace tarnwick::pg
