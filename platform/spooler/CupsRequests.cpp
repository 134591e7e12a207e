// The print server's side of the spooler: IPP requests through libcups.
#include "platform/spooler/CupsJobs.h"

#include <cups/cups.h>

#include <array>

namespace platform {
namespace {

constexpr int kConnectMs = 3000;
constexpr double kAnswerSeconds = 5.0;  // a server that stops answering fails the poll instead of stalling it

constexpr std::array kJobAttributes = {
    "job-id",          "job-printer-uri",           "job-originating-host-name", "job-name",
    "copies",          "job-state",                 "job-state-reasons",         "job-impressions",
    "job-impressions-completed", "time-at-creation", "time-at-processing",       "time-at-completed",
};

QString textOf(ipp_attribute_t* attr)
{
    const char* s = ippGetString(attr, 0, nullptr);
    return s ? QString::fromUtf8(s) : QString();
}

// An integer attribute; "no-value" and other out-of-band values read as absent.
std::optional<int> integerOf(ipp_attribute_t* attr)
{
    const ipp_tag_t tag = ippGetValueTag(attr);
    if (tag != IPP_TAG_INTEGER && tag != IPP_TAG_ENUM)
        return std::nullopt;
    return ippGetInteger(attr, 0);
}

void read(CupsJob& job, ipp_attribute_t* attr)
{
    const QByteArray name = ippGetName(attr);
    if (name == "job-id")
        job.id = integerOf(attr).value_or(0);
    else if (name == "job-printer-uri")
        job.printerUri = textOf(attr);
    else if (name == "job-originating-host-name")
        job.host = textOf(attr);
    else if (name == "job-name")
        job.name = textOf(attr);
    else if (name == "copies")
        job.copies = integerOf(attr);
    else if (name == "job-state")
        job.state = integerOf(attr).value_or(0);
    else if (name == "job-state-reasons")
        for (int i = 0; i < ippGetCount(attr); ++i)
            job.reasons.append(QString::fromUtf8(ippGetString(attr, i, nullptr)));
    else if (name == "job-impressions")
        job.impressions = integerOf(attr);
    else if (name == "job-impressions-completed")
        job.impressionsCompleted = integerOf(attr).value_or(0);
    else if (name == "time-at-creation")
        job.createdAt = integerOf(attr).value_or(0);
    else if (name == "time-at-processing")
        job.processingAt = integerOf(attr).value_or(0);
    else if (name == "time-at-completed")
        job.completedAt = integerOf(attr).value_or(0);
}

// The job groups of an answer, in order.
std::vector<CupsJob> jobsOf(ipp_t* answer)
{
    std::vector<CupsJob> jobs;
    bool inJob = false;
    for (ipp_attribute_t* attr = ippFirstAttribute(answer); attr; attr = ippNextAttribute(answer)) {
        if (ippGetGroupTag(attr) != IPP_TAG_JOB || !ippGetName(attr)) {
            inJob = false;  // a separator or another group ends the job
            continue;
        }
        if (!inJob) {
            jobs.emplace_back();
            inJob = true;
        }
        read(jobs.back(), attr);
    }
    return jobs;
}

class IppRequests final : public CupsRequests {
public:
    ~IppRequests() override
    {
        if (m_http)
            httpClose(m_http);
    }

    std::optional<QStringList> printers() override
    {
        ipp_t* request = newRequest(IPP_OP_CUPS_GET_PRINTERS);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
        ipp_t* answer = send(request, "/");
        if (!answer)
            return std::nullopt;
        QStringList names;
        for (ipp_attribute_t* attr = ippFindAttribute(answer, "printer-name", IPP_TAG_NAME); attr;
             attr = ippFindNextAttribute(answer, "printer-name", IPP_TAG_NAME))
            names.append(textOf(attr));
        ippDelete(answer);
        return names;
    }

    std::optional<std::vector<CupsJob>> activeJobs() override
    {
        ipp_t* request = newRequest(IPP_OP_GET_JOBS);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "not-completed");
        addJobAttributes(request);
        ipp_t* answer = send(request, "/");
        if (!answer)
            return std::nullopt;
        std::vector<CupsJob> jobs = jobsOf(answer);
        ippDelete(answer);
        return jobs;
    }

    std::optional<std::optional<CupsJob>> job(int id) override
    {
        ipp_t* request = newRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
        ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
        addJobAttributes(request);
        bool gone = false;
        ipp_t* answer = send(request, "/jobs/", &gone);
        if (gone)
            return std::optional<CupsJob>();
        if (!answer)
            return std::nullopt;
        std::vector<CupsJob> jobs = jobsOf(answer);
        ippDelete(answer);
        if (jobs.empty())
            return std::optional<CupsJob>();
        return std::optional<CupsJob>(jobs.front());
    }

private:
    // Asked as the current user, so that the server shows the job names and hosts it shows its owner.
    static ipp_t* newRequest(ipp_op_t op)
    {
        ipp_t* request = ippNewRequest(op);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        return request;
    }

    static void addJobAttributes(ipp_t* request)
    {
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                      static_cast<int>(kJobAttributes.size()), nullptr, kJobAttributes.data());
    }

    http_t* connection()
    {
        if (!m_http) {
            m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMs,
                                  nullptr);
            if (m_http)
                httpSetTimeout(m_http, kAnswerSeconds, nullptr, nullptr);
        }
        return m_http;
    }

    // The answer of a successful request, else nullptr; `gone` tells a job the server does not know.
    ipp_t* send(ipp_t* request, const char* resource, bool* gone = nullptr)
    {
        http_t* http = connection();
        if (!http) {
            ippDelete(request);
            return nullptr;
        }
        ipp_t* answer = cupsDoRequest(http, request, resource);  // frees the request
        const ipp_status_t status = cupsLastError();
        if (answer && status <= IPP_STATUS_OK_EVENTS_COMPLETE)
            return answer;
        if (gone && status == IPP_STATUS_ERROR_NOT_FOUND)
            *gone = true;
        ippDelete(answer);
        if (!answer) {
            // A broken connection is made afresh by the next request.
            httpClose(m_http);
            m_http = nullptr;
        }
        return nullptr;
    }

    http_t* m_http = nullptr;
};

}  // namespace

std::unique_ptr<CupsRequests> makeIppRequests()
{
    return std::make_unique<IppRequests>();
}

}  // namespace platform
