#pragma once

#include "platform/spooler/CupsJobs.h"

#include <cups/cups.h>

#include <QStringList>

#include <optional>
#include <vector>

namespace platform {

// Asks for the job attributes jobsOf() reads.
void addJobAttributes(ipp_t* request);

// The job groups of an answer, in order.
std::vector<CupsJob> jobsOf(ipp_t* answer);
// The ids of the job groups of an answer, in order.
std::vector<int> jobIdsOf(ipp_t* answer);
// The events of a Get-Notifications answer, in order.
std::vector<CupsEvent> eventsOf(ipp_t* answer);
// The names of the printer groups of an answer.
QStringList printerNamesOf(ipp_t* answer);
// The integer attribute `name` of the answer's first group tagged `group`; nullopt where it has none.
std::optional<int> integerIn(ipp_t* answer, const char* name, ipp_tag_t group);

}  // namespace platform
