/*
 * Limits how many error records reach the writer. record() passes or holds a record by its kind's
 * quiet time, write() then applies the limit shared by all peers, and newSecond() opens a fresh
 * allowance, spending the first of it on the record that limit held back. No timer runs here: a
 * held record comes out only at a later call, so tick() has to be called regularly. The clock is
 * not owned and must outlive the object.
 */
#include "transfer/recvagent/RecordThrottle.h"

#include "transfer/recvagent/frmFileReciverTexts.h"

#include <utility>

namespace recvagent {
namespace {

// Beyond this many kinds at once, new peers share one: the bookkeeping stays bounded too.
constexpr qsizetype kMaxKinds = 4096;
constexpr std::int64_t kSecondMs = 1000;

}  // namespace

RecordThrottle::RecordThrottle(const platform::Clock* clock, std::int64_t quietMs, int perSecond, Writer writer)
    : m_clock(clock), m_quietMs(quietMs), m_perSecond(perSecond), m_writer(std::move(writer)),
      m_secondStartMs(clock->monotonicMs())
{
}

void RecordThrottle::record(const QString& peer, const Record& record)
{
    newSecond();
    QString key = record.procName + u'|' + QString::number(record.number) + u'|';
    // When the table is full, a peer not yet in it is counted under the key without its address,
    // so several peers then share one quiet time.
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
    newSecond();
    const std::int64_t now = m_clock->monotonicMs();
    for (auto it = m_kinds.begin(); it != m_kinds.end();) {
        Kind& kind = it.value();
        if (now - kind.lastWrittenMs < m_quietMs) {
            ++it;
        } else if (kind.leftOut > 0) {
            // With three left out, the third is written and its text tells of the other two.
            --kind.leftOut;  // the last one left out is written itself
            write(kind, kind.last);
            ++it;
        } else {
            it = m_kinds.erase(it);
        }
    }
}

// The record is a copy: text added here must not stay in kind.last.
void RecordThrottle::write(Kind& kind, Record record)
{
    const int standsFor = kind.leftOut;
    if (kind.leftOut > 0)
        record.description += texts::LeftOut.toString().arg(kind.leftOut);
    kind.leftOut = 0;
    kind.lastWrittenMs = m_clock->monotonicMs();
    if (m_writtenThisSecond >= m_perSecond) {
        // The one held back so far is left out for good, with the records it told of.
        if (m_lastLeftOut)
            m_leftOutBefore += 1 + m_lastStandsFor;
        m_lastLeftOut = std::move(record);
        m_lastStandsFor = standsFor;
        return;
    }
    ++m_writtenThisSecond;
    m_writer(record);
}

void RecordThrottle::newSecond()
{
    const std::int64_t now = m_clock->monotonicMs();
    if (now - m_secondStartMs < kSecondMs)
        return;
    m_secondStartMs = now;
    m_writtenThisSecond = 0;
    if (!m_lastLeftOut)
        return;
    Record record = *std::move(m_lastLeftOut);
    if (m_leftOutBefore > 0)
        record.description += texts::LeftOutInAll.toString().arg(m_leftOutBefore);
    m_lastLeftOut.reset();
    m_lastStandsFor = 0;
    m_leftOutBefore = 0;
    ++m_writtenThisSecond;
    m_writer(record);
}

}  // namespace recvagent
