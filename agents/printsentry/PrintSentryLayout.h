#pragma once

#include <array>
#include <cstdint>

namespace printsentry {

// The timers.
inline constexpr int kPollIntervalMs = 10;
inline constexpr int kEndCheckIntervalMs = 1000;
// While the spooler gave no printers (it was not ready at start), they are asked for again this often.
inline constexpr std::int64_t kPrinterRetryMs = 5000;

// Reverse name lookups: an answer not there after kLookupTimeoutMs counts as no name; answers,
// found or not, are kept for kLookupKeepMs.
inline constexpr std::int64_t kLookupTimeoutMs = 3000;
inline constexpr std::int64_t kLookupKeepMs = std::int64_t{10} * 60 * 1000;

// The job table's columns: header and width in pixels. Column 1 is the row's caption.
struct JobColumn {
    const char* header;
    int width;
};
inline constexpr std::array<JobColumn, 11> kJobColumns = {{
    {"Machine Name", 130},
    {"Printer Name", 150},
    {"Document Name", 200},
    {"Total Pages", 80},
    {"Copies", 50},
    {"Printed Pages", 90},
    {"Status", 150},
    {"Date", 100},
    {"Time", 100},
    {"Job ID", 60},
    {"Elapsed Time", 50},
}};

// Index of each cell after the caption (column 2 is cell 0).
enum JobCell : int {
    cellPrinterName,
    cellDocumentName,
    cellTotalPages,
    cellCopies,
    cellPrintedPages,
    cellStatus,
    cellDate,
    cellTime,
    cellJobId,
    cellElapsedTime,
    kJobCellCount
};

}  // namespace printsentry
