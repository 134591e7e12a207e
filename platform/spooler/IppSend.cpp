#include "platform/spooler/IppSend.h"

namespace platform {
namespace {

// Not allowed, no such thing, or a login asked for that a hidden program cannot give.
bool isRefusal(ipp_status_t status)
{
    return (status >= IPP_STATUS_ERROR_BAD_REQUEST && status < IPP_STATUS_ERROR_INTERNAL) ||
           status == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED;
}

bool writeRequest(http_t* http, ipp_t* request)
{
    ippSetState(request, IPP_STATE_IDLE);
    for (ipp_state_t state = ippWrite(http, request); state != IPP_STATE_DATA; state = ippWrite(http, request))
        if (state == IPP_STATE_ERROR)
            return false;
    return true;
}

// The IPP answer of an HTTP exchange that succeeded; null where it broke off.
Ipp readAnswer(http_t* http)
{
    Ipp answer(ippNew());
    for (ipp_state_t state = ippRead(http, answer.get()); state != IPP_STATE_DATA; state = ippRead(http, answer.get()))
        if (state == IPP_STATE_ERROR)
            return nullptr;
    if (httpGetState(http) != HTTP_STATE_WAITING)
        httpFlush(http);
    return answer;
}

}  // namespace

Ipp newIppRequest(ipp_op_t op)
{
    Ipp request(ippNewRequest(op));
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, "ipp://localhost/");
    return request;
}

Ipp sendIpp(CupsConnection& server, ipp_t* request, const char* resource, ipp_status_t* refusal)
{
    if (server.quiet())
        return nullptr;
    ippSetRequestId(request, server.nextRequestId());
    const http_status_t status = server.request(
        HTTP_STATE_POST, resource, [request](http_t* http) { return writeRequest(http, request); },
        std::int64_t(ippLength(request)));
    ipp_status_t ippStatus = IPP_STATUS_ERROR_INTERNAL;
    Ipp answer;
    if (status == HTTP_STATUS_OK && (answer = readAnswer(server.http())))
        ippStatus = ippGetStatusCode(answer.get());
    else if (status == HTTP_STATUS_UNAUTHORIZED)
        ippStatus = IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED;  // no login without a password
    else if (status == HTTP_STATUS_FORBIDDEN)
        ippStatus = IPP_STATUS_ERROR_FORBIDDEN;
    if (answer && ippStatus <= IPP_STATUS_OK_EVENTS_COMPLETE)
        return answer;
    // A refusal of this request stays a refusal; a busy server may answer later.
    if (refusal && isRefusal(ippStatus)) {
        *refusal = ippStatus;
        return nullptr;
    }
    if (!answer)
        server.failed();
    return nullptr;
}

}  // namespace platform
