#pragma once

#include "converter/tables/ConverterTable.h"

#include "platform/win/Clock.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace platform::ado {
class Connection;
class Recordset;
}  // namespace platform::ado

namespace converter {

// Texts the run computes once at its start.
struct RunStamps {
    QString TodayShamsi;
    QString MonthLaterShamsi;
    QString TimeNowText;
};

// The window state a table converter works on.
struct CopyContext {
    platform::ado::Connection* oldConnection = nullptr;
    platform::ado::Connection* newConnection = nullptr;
    std::unique_ptr<platform::ado::Recordset>* oldRecordset = nullptr;  // made on first use
    std::unique_ptr<platform::ado::Recordset>* newRecordset = nullptr;
    double* rowIndex = nullptr;
    std::function<QString()> oldPath;  // the path box, read again for every probe
    const RunStamps* stamps = nullptr;
    const platform::Clock* clock = &platform::systemClock();
    QString guestPassword;
    // The pause after a made user code; answers false when a close of the window stops the table.
    std::function<bool(double seconds)> pause;
    QSet<QString>* madeUserCodes = nullptr;  // codes made so far in this run
};

// Replaces the current table by the old one's rows, each listed column copied when the old
// table has it and defaulted when not. The whole replacement is one transaction: whatever stops
// the table leaves the current rows as they were, and so does an old file that anything wrote to
// while the table was read. `columnFlags` holds the converter's probes and keeps them after the
// call. True when the table was converted, or had nothing to convert.
bool CopyTable(const TableSpec& spec, bool tableFlag, std::vector<bool>& columnFlags, CopyContext& ctx);

// A guest user code made from one reading of the clock: year, month, day, hour, minute and
// second without leading zeros and without separators.
QString MakeUserCode(const QDateTime& now);

}  // namespace converter
