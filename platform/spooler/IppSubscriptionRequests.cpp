// The subscription to job events and printers added, and its events.
#include "platform/spooler/IppAnswers.h"
#include "platform/spooler/IppRequests.h"
#include "platform/spooler/IppSend.h"

#include <array>

namespace platform {
namespace {

// What changes a job's listing, and a printer that comes after start.
constexpr std::array kEvents = {"job-created", "job-state-changed", "job-progress", "job-completed", "printer-added"};

// For the requests that name one subscription; notifications() uses the plural attribute
// notify-subscription-ids instead.
void addSubscriptionId(ipp_t* request, int id)
{
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-id", id);
}

}  // namespace

// The subscription's own attributes go in the subscription group, after the operation attributes
// newIppRequest() put in. Made carries the server's id, which renew(), lease(), notifications()
// and unsubscribe() take; the other outcomes carry 0.
CupsSubscription IppRequests::subscribe(int leaseSeconds)
{
    Ipp request = newIppRequest(IPP_OP_CREATE_PRINTER_SUBSCRIPTIONS);
    ippAddString(request.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-pull-method", nullptr, "ippget");
    ippAddStrings(request.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_KEYWORD, "notify-events",
                  static_cast<int>(kEvents.size()), nullptr, kEvents.data());
    ippAddInteger(request.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration", leaseSeconds);
    ipp_status_t refusal = IPP_STATUS_OK;
    const Ipp answer = sendIpp(m_server, request.get(), "/", &refusal);
    // Tells a server that said no from one that gave no usable answer: refusal moves away from
    // IPP_STATUS_OK only when the request was refused.
    if (!answer)
        return {refusal != IPP_STATUS_OK ? CupsSubscription::Refused : CupsSubscription::Unreachable, 0};
    const std::optional<int> id = integerIn(answer.get(), "notify-subscription-id", IPP_TAG_SUBSCRIPTION);
    if (!id)
        return {CupsSubscription::Refused, 0};  // the group says why; the answer is no all the same
    return {CupsSubscription::Made, *id};
}

CupsRenewal IppRequests::renew(int id, int leaseSeconds)
{
    Ipp request = newIppRequest(IPP_OP_RENEW_SUBSCRIPTION);
    addSubscriptionId(request.get(), id);
    ippAddInteger(request.get(), IPP_TAG_SUBSCRIPTION, IPP_TAG_INTEGER, "notify-lease-duration", leaseSeconds);
    ipp_status_t refusal = IPP_STATUS_OK;
    // Only whether an answer came matters; it is freed at once.
    if (sendIpp(m_server, request.get(), "/", &refusal))
        return CupsRenewal::Renewed;
    // Gone is kept for a server that no longer knows the id; another refusal counts as
    // Unreachable, like a lost connection.
    return refusal == IPP_STATUS_ERROR_NOT_FOUND ? CupsRenewal::Gone : CupsRenewal::Unreachable;
}

// nullopt covers both a failed request and an answer without the attribute, so it does not prove
// the subscription gone.
std::optional<int> IppRequests::lease(int id)
{
    Ipp request = newIppRequest(IPP_OP_GET_SUBSCRIPTION_ATTRIBUTES);
    addSubscriptionId(request.get(), id);
    ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "notify-lease-duration");
    const Ipp answer = sendIpp(m_server, request.get(), "/");
    if (!answer)
        return std::nullopt;
    return integerIn(answer.get(), "notify-lease-duration", IPP_TAG_SUBSCRIPTION);
}

CupsNotifications IppRequests::notifications(int id, int fromSequence)
{
    Ipp request = newIppRequest(IPP_OP_GET_NOTIFICATIONS);
    ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-subscription-ids", id);
    // The first sequence number wanted: 12 asks for event 12 and those after it.
    ippAddInteger(request.get(), IPP_TAG_OPERATION, IPP_TAG_INTEGER, "notify-sequence-numbers", fromSequence);
    // Without waiting, the server answers at once with what it has, so the call does not hold the
    // connection until an event comes.
    ippAddBoolean(request.get(), IPP_TAG_OPERATION, "notify-wait", 0);
    ipp_status_t refusal = IPP_STATUS_OK;
    const Ipp answer = sendIpp(m_server, request.get(), "/", &refusal);
    if (!answer) {
        if (refusal == IPP_STATUS_OK)
            return {CupsNotifications::Unreachable, {}};
        return {refusal == IPP_STATUS_ERROR_NOT_FOUND ? CupsNotifications::Gone : CupsNotifications::Refused, {}};
    }
    return {CupsNotifications::Read, eventsOf(answer.get())};
}

// Best effort: the answer is dropped and the caller is not told of a failure.
void IppRequests::unsubscribe(int id)
{
    Ipp request = newIppRequest(IPP_OP_CANCEL_SUBSCRIPTION);
    addSubscriptionId(request.get(), id);
    sendIpp(m_server, request.get(), "/");
}

}  // namespace platform
