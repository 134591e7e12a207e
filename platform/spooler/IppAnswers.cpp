/*
 * Turns CUPS answers, held as flat lists of IPP attributes, into jobs, events, printer names and
 * single integers, and names the job attributes a request should ask for. The list readers share
 * one template that cuts an answer into groups and hands each attribute to the read() overload for
 * the type being filled. Attributes no overload knows are ignored. Walking an answer moves the
 * cursor kept inside it, so two walks of one answer must not be interleaved.
 */
#include "platform/spooler/IppAnswers.h"

#include <QByteArray>

#include <array>
#include <cstring>

namespace platform {
namespace {

// Must match the names the CupsJob overload of read() compares: one missing here is not asked for,
// and one missing there is dropped when it arrives.
constexpr std::array kJobAttributes = {
    "job-id",           "job-printer-uri",    "job-originating-host-name", "job-name",
    "copies",           "job-state",          "job-state-reasons",         "job-impressions-completed",
    "time-at-creation", "time-at-processing", "time-at-completed",
};

// The returned pointer belongs to the answer; fromUtf8 copies the text, so the result outlives it.
QString textOf(ipp_attribute_t* attr)
{
    const char* s = ippGetString(attr, 0, nullptr);
    return s ? QString::fromUtf8(s) : QString();
}

// An integer attribute; "no-value" and other out-of-band values read as absent.
std::optional<int> integerOf(ipp_attribute_t* attr)
{
    // The tag is checked first because an out-of-band value carries no number. A job's state comes
    // as an enum, hence two tags.
    const ipp_tag_t tag = ippGetValueTag(attr);
    if (tag != IPP_TAG_INTEGER && tag != IPP_TAG_ENUM)
        return std::nullopt;
    return ippGetInteger(attr, 0);
}

// Fields whose attribute never comes keep their defaults. Most integers fall back to 0, so a
// "no-value" time-at-completed gives completedAt 0, while copies stays absent. Only the reasons
// are read as a list; elsewhere the first value counts.
void read(CupsJob& job, const QByteArray& name, ipp_attribute_t* attr)
{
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
    else if (name == "job-impressions-completed")
        job.impressionsCompleted = integerOf(attr).value_or(0);
    else if (name == "time-at-creation")
        job.createdAt = integerOf(attr).value_or(0);
    else if (name == "time-at-processing")
        job.processingAt = integerOf(attr).value_or(0);
    else if (name == "time-at-completed")
        job.completedAt = integerOf(attr).value_or(0);
}

void read(CupsEvent& event, const QByteArray& name, ipp_attribute_t* attr)
{
    if (name == "notify-sequence-number")
        event.sequence = integerOf(attr).value_or(0);
    else if (name == "notify-subscribed-event")
        event.kind = textOf(attr);
    else if (name == "notify-job-id")
        event.jobId = integerOf(attr).value_or(0);
    else if (name == "printer-name")
        event.printerName = textOf(attr);
    else if (name == "job-name")
        event.name = textOf(attr);
    else if (name == "job-state")
        event.state = integerOf(attr).value_or(0);
    else if (name == "job-impressions-completed")
        event.impressionsCompleted = integerOf(attr).value_or(0);
    else if (name == "printer-up-time")
        event.at = integerOf(attr).value_or(0);
}

// Lets groupsOf() gather printers as it does jobs and events.
struct Printer {
    QString name;
};

void read(Printer& printer, const QByteArray& name, ipp_attribute_t* attr)
{
    if (name == "printer-name")
        printer.name = textOf(attr);
}

// The groups tagged `tag` of an answer, in order, each read attribute by attribute: a separator or
// a group of another tag ends one.
template <typename Group>
std::vector<Group> groupsOf(ipp_t* answer, ipp_tag_t tag)
{
    std::vector<Group> groups;
    bool inGroup = false;
    for (ipp_attribute_t* attr = ippFirstAttribute(answer); attr; attr = ippNextAttribute(answer)) {
        const char* name = ippGetName(attr);
        // A separator has no name. Without this reset, neighbouring groups of the same tag would
        // merge: two job attributes, a separator and one more job attribute must give two jobs.
        if (ippGetGroupTag(attr) != tag || !name) {
            inGroup = false;
            continue;
        }
        if (!inGroup) {
            groups.emplace_back();
            inGroup = true;
        }
        // The name is wrapped without copying, which holds because read() only compares it.
        read(groups.back(), QByteArray::fromRawData(name, qsizetype(std::strlen(name))), attr);
    }
    return groups;
}

}  // namespace

void addJobAttributes(ipp_t* request)
{
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(kJobAttributes.size()), nullptr, kJobAttributes.data());
}

std::vector<CupsJob> jobsOf(ipp_t* answer)
{
    return groupsOf<CupsJob>(answer, IPP_TAG_JOB);
}

std::vector<int> jobIdsOf(ipp_t* answer)
{
    // Id 0 marks a group without a usable job-id: groups with 12, none and 14 give 12 and 14.
    std::vector<int> ids;
    for (const CupsJob& job : jobsOf(answer))
        if (job.id != 0)
            ids.push_back(job.id);
    return ids;
}

std::vector<CupsEvent> eventsOf(ipp_t* answer)
{
    return groupsOf<CupsEvent>(answer, IPP_TAG_EVENT_NOTIFICATION);
}

QStringList printerNamesOf(ipp_t* answer)
{
    QStringList names;
    for (const Printer& printer : groupsOf<Printer>(answer, IPP_TAG_PRINTER))
        if (!printer.name.isEmpty())
            names.append(printer.name);
    return names;
}

// The same name may occur in several groups, so the search goes on until the group matches. The
// first match decides, even if its value is no integer and the result is empty.
std::optional<int> integerIn(ipp_t* answer, const char* name, ipp_tag_t group)
{
    for (ipp_attribute_t* attr = ippFindAttribute(answer, name, IPP_TAG_ZERO); attr;
         attr = ippFindNextAttribute(answer, name, IPP_TAG_ZERO))
        if (ippGetGroupTag(attr) == group)
            return integerOf(attr);
    return std::nullopt;
}

}  // namespace platform
