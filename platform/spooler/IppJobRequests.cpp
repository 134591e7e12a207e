// The questions after printers and jobs.
#include "platform/spooler/IppAnswers.h"
#include "platform/spooler/IppRequests.h"
#include "platform/spooler/IppSend.h"

#include <algorithm>

namespace platform {

// Takes which as the which-jobs keyword; the full form asks through addJobAttributes(), so
// jobsOf() finds in the answer what it reads.
Ipp IppRequests::jobsRequest(bool idsOnly, const char* which)
{
    Ipp request = newIppRequest(IPP_OP_GET_JOBS);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, which);
    if (idsOnly)
        ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-id");
    else
        addJobAttributes(request.get());
    return request;
}

std::optional<QStringList> IppRequests::printers()
{
    Ipp request = newIppRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    const Ipp answer = sendIpp(m_server, request.get(), "/");
    if (!answer)
        return std::nullopt;
    return printerNamesOf(answer.get());
}

// Asks in up to three steps: the ids, the full attributes if there were ids, then each listed job
// missing from that second answer. nullopt means the poll failed; an empty vector means it worked
// and found no job.
std::optional<std::vector<CupsJob>> IppRequests::activeJobs()
{
    // Most polls find no job: they ask for the ids alone, which costs the server less to answer.
    if (m_server.quiet())
        return std::nullopt;
    bool unreachable = false;
    std::optional<std::vector<int>> listed = m_probe.jobIds(&unreachable);
    if (unreachable) {
        // The probe does not go through sendIpp(), so the quiet spell has to be begun here.
        m_quiet.begin();
        return std::nullopt;
    }
    if (!listed) {
        const Ipp ids = sendIpp(m_server, m_idsRequest.get(), "/");
        if (!ids)
            return std::nullopt;
        listed = jobIdsOf(ids.get());
    }
    if (listed->empty())
        return std::vector<CupsJob>();
    const Ipp answer = sendIpp(m_server, m_jobsRequest.get(), "/");
    if (!answer)
        return std::nullopt;
    std::vector<CupsJob> jobs = jobsOf(answer.get());
    // A job that ended between the two questions is listed as it ended, or it would never be seen.
    for (const int id : *listed) {
        // With ids 7 and 9 listed and an answer holding 9 and 10, only 7 is asked for; the result
        // is 9, 10, 7.
        if (std::any_of(jobs.begin(), jobs.end(), [id](const CupsJob& j) { return j.id == id; }))
            continue;
        const CupsJobAnswer last = job(id);
        // Giving up the whole listing keeps a job that could not be asked about from looking as if
        // it had left.
        if (last.status == CupsJobAnswer::Unreachable)
            return std::nullopt;
        if (last.status == CupsJobAnswer::Found)
            jobs.push_back(last.job);
    }
    return jobs;
}

// A refusal also ends as nullopt here, as sendIpp() is not asked to tell one.
std::optional<std::vector<CupsJob>> IppRequests::completedJobs()
{
    const Ipp answer = sendIpp(m_server, m_completedRequest.get(), "/");
    if (!answer)
        return std::nullopt;
    return jobsOf(answer.get());
}

CupsJobAnswer IppRequests::job(int id)
{
    Ipp request = newIppRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
    addJobAttributes(request.get());
    ipp_status_t refusal = IPP_STATUS_OK;
    const Ipp answer = sendIpp(m_server, request.get(), "/jobs/", &refusal);
    // sendIpp() returns null both for a refusal and for a lost server, so the refusal is looked at
    // first; IPP_STATUS_OK left in it means none was told.
    if (refusal == IPP_STATUS_ERROR_NOT_FOUND)
        return {CupsJobAnswer::NotFound, {}};
    if (refusal != IPP_STATUS_OK)
        return {CupsJobAnswer::Refused, {}};
    if (!answer)
        return {CupsJobAnswer::Unreachable, {}};
    std::vector<CupsJob> jobs = jobsOf(answer.get());
    if (jobs.empty())
        return {CupsJobAnswer::Refused, {}};  // an answer that shows nothing of the job
    return {CupsJobAnswer::Found, jobs.front()};
}

}  // namespace platform
