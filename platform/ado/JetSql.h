#pragma once

#include <QString>

namespace platform::ado {

// The statement SQLite runs for a Jet text: "DELETE * FROM t" loses its "*"; every other text,
// "SELECT * FROM t" and "SELECT c FROM t" among them, goes through unchanged. Names are never
// quoted or bracketed here: a quoted name that is no column would read as a text literal.
QString translateJetSql(const QString& jetSql);

}  // namespace platform::ado
