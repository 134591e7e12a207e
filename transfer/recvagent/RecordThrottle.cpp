#include "transfer/recvagent/RecordThrottle.h"

#include "transfer/recvagent/frmFileReciverTexts.h"

#include <utility>

namespace recvagent {
namespace {

// Beyond this many kinds at once, new peers share one: the bookkeeping stays bounded too.
constexpr qsizetype kMaxKinds = 4096;

}  // namespace

RecordThrottle::RecordThrottle(const platform::Clock* clock, std::int64_t quietMs, Writer writer)
    : m_clock(clock), m_quietMs(quietMs), m_writer(std::move(writer))
{
}

void RecordThrottle::record(const QString& peer, const Record& record)
{
    QString key = record.procName + u'|' + QString::number(record.number) + u'|';
    if (m_kinds.size() < kMaxKinds || m_kinds.contains(key + peer))
        key += peer;
    const auto found = m_kinds.find(key);
    if (found == m_kinds.end()) {
        write(m_kinds[key], record);
        return;
    }
    Kind& kind = found.value();
    if (m_clock->monotonicMs() - kind.lastWrittenMs >= m_quietMs) {
        write(kind, record);
        return;
    }
    ++kind.leftOut;
    kind.last = record;
}

void RecordThrottle::tick()
{
    const std::int64_t now = m_clock->monotonicMs();
    for (auto it = m_kinds.begin(); it != m_kinds.end();) {
        Kind& kind = it.value();
        if (now - kind.lastWrittenMs < m_quietMs) {
            ++it;
        } else if (kind.leftOut > 0) {
            --kind.leftOut;  // the last one left out is written itself
            write(kind, kind.last);
            ++it;
        } else {
            it = m_kinds.erase(it);
        }
    }
}

void RecordThrottle::write(Kind& kind, Record record)
{
    if (kind.leftOut > 0)
        record.description += texts::LeftOut.toString().arg(kind.leftOut);
    kind.leftOut = 0;
    kind.lastWrittenMs = m_clock->monotonicMs();
    m_writer(record);
}

}  // namespace recvagent
