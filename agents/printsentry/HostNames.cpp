#include "agents/printsentry/HostNames.h"

#include "common/Trim.h"

#include <mutex>
#include <thread>

namespace printsentry {

// Shared with the lookup's thread, which may outlive the entry (and the program's interest).
struct HostNames::Answer {
    std::mutex mutex;
    bool done = false;
    QString name;
};

HostNames::HostNames(Lookup lookup, const platform::Clock& clock, std::int64_t timeoutMs, std::int64_t keepMs)
    : m_lookup(std::move(lookup)), m_clock(clock), m_timeoutMs(timeoutMs), m_keepMs(keepMs)
{
}

std::optional<QString> HostNames::name(const QString& address)
{
    const std::int64_t now = m_clock.monotonicMs();
    auto it = m_entries.find(address);
    if (it != m_entries.end() && !it->pending && now - it->since >= m_keepMs) {
        m_entries.erase(it);
        it = m_entries.end();
    }
    if (it == m_entries.end()) {
        auto answer = std::make_shared<Answer>();
        it = m_entries.insert(address, Entry{answer, QString(), now});
        // Detached: a resolver that never answers must not hold up the end of the program.
        std::thread([answer, lookup = m_lookup, address] {
            const QString found = lookup(address);
            const std::lock_guard lock(answer->mutex);
            answer->name = found;
            answer->done = true;
        }).detach();
    }
    if (it->pending) {
        {
            const std::lock_guard lock(it->pending->mutex);
            if (it->pending->done)
                it->name = common::trimControl(it->pending->name);
            else if (now - it->since < m_timeoutMs)
                return std::nullopt;
        }
        it->pending.reset();  // answered, or given up on: no name
        it->since = now;
    }
    return it->name;
}

}  // namespace printsentry
