// The print server's side of the spooler: IPP requests through libcups.
#include "platform/spooler/CupsJobs.h"

#include <cups/cups.h>

#include <array>
#include <memory>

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

struct IppFree {
    void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
using Ipp = std::unique_ptr<ipp_t, IppFree>;

// Asked as the current user, so that the server shows the job names and hosts it shows its owner.
Ipp newRequest(ipp_op_t op)
{
    Ipp request(ippNewRequest(op));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
    return request;
}

void addJobAttributes(ipp_t* request)
{
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(kJobAttributes.size()), nullptr, kJobAttributes.data());
}

// The not-completed jobs of every queue, with all the attributes or with their ids alone.
Ipp activeJobsRequest(bool idsOnly)
{
    Ipp request = newRequest(IPP_OP_GET_JOBS);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "not-completed");
    if (idsOnly)
        ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-id");
    else
        addJobAttributes(request.get());
    return request;
}

class IppRequests final : public CupsRequests {
public:
    ~IppRequests() override { closeConnection(); }

    std::optional<QStringList> printers() override
    {
        Ipp request = newRequest(IPP_OP_CUPS_GET_PRINTERS);
        ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                     "printer-name");
        const Ipp answer = send(request.get(), "/");
        if (!answer)
            return std::nullopt;
        QStringList names;
        for (ipp_attribute_t* attr = ippFindAttribute(answer.get(), "printer-name", IPP_TAG_NAME); attr;
             attr = ippFindNextAttribute(answer.get(), "printer-name", IPP_TAG_NAME))
            names.append(textOf(attr));
        return names;
    }

    std::optional<std::vector<CupsJob>> activeJobs() override
    {
        // Most polls find no job: they ask for the ids alone, which costs the server less to answer.
        const Ipp ids = send(m_idsRequest.get(), "/");
        if (!ids)
            return std::nullopt;
        if (!ippFindAttribute(ids.get(), "job-id", IPP_TAG_INTEGER))
            return std::vector<CupsJob>();
        const Ipp answer = send(m_jobsRequest.get(), "/");
        if (!answer)
            return std::nullopt;
        return jobsOf(answer.get());
    }

    std::optional<std::optional<CupsJob>> job(int id) override
    {
        Ipp request = newRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
        addJobAttributes(request.get());
        bool gone = false;
        const Ipp answer = send(request.get(), "/jobs/", &gone);
        if (gone)
            return std::optional<CupsJob>();
        if (!answer)
            return std::nullopt;
        std::vector<CupsJob> jobs = jobsOf(answer.get());
        if (jobs.empty())
            return std::optional<CupsJob>();
        return std::optional<CupsJob>(jobs.front());
    }

private:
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

    void closeConnection()
    {
        if (m_http)
            httpClose(m_http);
        m_http = nullptr;
    }

    // The answer of a successful request, else null; `gone` tells a request the server refuses for good.
    // The request stays the caller's, so that the poll's requests are made once and sent again.
    Ipp send(ipp_t* request, const char* resource, bool* gone = nullptr)
    {
        ippSetRequestId(request, ++m_requestId);
        Ipp answer;
        if (http_t* http = connection()) {
            if (m_plain) {
                http_status_t status = HTTP_STATUS_ERROR;
                ippSetState(request, IPP_STATE_IDLE);
                answer.reset(exchange(http, request, resource, &status));
                // A server that wants to know who asks is asked the way that can answer it, from the next request on.
                if (status == HTTP_STATUS_UNAUTHORIZED || status == HTTP_STATUS_FORBIDDEN)
                    m_plain = false;
            } else {
                ipp_t* copy = ippNew();
                ippSetOperation(copy, ippGetOperation(request));
                ippSetRequestId(copy, m_requestId);
                ippCopyAttributes(copy, request, 0, nullptr, nullptr);
                answer.reset(cupsDoRequest(http, copy, resource));  // frees the copy
            }
        }
        if (!answer) {
            // A broken connection is made afresh by the next request.
            closeConnection();
            return nullptr;
        }
        const ipp_status_t status = ippGetStatusCode(answer.get());
        if (status <= IPP_STATUS_OK_EVENTS_COMPLETE)
            return answer;
        // A refusal of this request (no such job, not allowed) stays a refusal; a busy server may answer later.
        if (gone && status >= IPP_STATUS_ERROR_BAD_REQUEST && status < IPP_STATUS_ERROR_INTERNAL)
            *gone = true;
        return nullptr;
    }

    // One request and its answer without the "100 Continue" round trip that cupsDoRequest makes:
    // at a hundred requests a second that round trip is a good part of both sides' cost.
    static ipp_t* exchange(http_t* http, ipp_t* request, const char* resource, http_status_t* status)
    {
        httpClearFields(http);
        httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
        httpSetLength(http, ippLength(request));
        if (httpPost(http, resource) != 0)
            return nullptr;
        for (ipp_state_t state = ippWrite(http, request); state != IPP_STATE_DATA; state = ippWrite(http, request))
            if (state == IPP_STATE_ERROR)
                return nullptr;
        do
            *status = httpUpdate(http);
        while (*status == HTTP_STATUS_CONTINUE);
        if (*status != HTTP_STATUS_OK)
            return nullptr;
        Ipp answer(ippNew());
        for (ipp_state_t state = ippRead(http, answer.get()); state != IPP_STATE_DATA;
             state = ippRead(http, answer.get()))
            if (state == IPP_STATE_ERROR)
                return nullptr;
        if (httpGetState(http) != HTTP_STATE_WAITING)
            httpFlush(http);
        return answer.release();
    }

    http_t* m_http = nullptr;
    bool m_plain = true;
    int m_requestId = 0;
    const Ipp m_idsRequest = activeJobsRequest(true);
    const Ipp m_jobsRequest = activeJobsRequest(false);
};

}  // namespace

std::unique_ptr<CupsRequests> makeIppRequests()
{
    return std::make_unique<IppRequests>();
}

}  // namespace platform
