#pragma once

#include "platform/win/Clock.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace printsentry {

// Reverse name lookups that never hold up the poll: each runs on a thread of its own, its answer
// (a name or none) is kept for a while so that one client is not split between two keys, and
// one that takes too long counts as no name.
class HostNames {
public:
    using Lookup = std::function<QString(const QString& address)>;  // blocking; "" for no name

    HostNames(Lookup lookup, const platform::Clock& clock, std::int64_t timeoutMs, std::int64_t keepMs);

    // The trimmed name of the address, "" when it has none, nullopt while its answer is awaited.
    std::optional<QString> name(const QString& address);

private:
    struct Answer;
    struct Entry {
        std::shared_ptr<Answer> pending;  // null once answered
        QString name;
        std::int64_t since = 0;  // when asked, then when answered
    };

    Lookup m_lookup;
    const platform::Clock& m_clock;
    std::int64_t m_timeoutMs;
    std::int64_t m_keepMs;
    QHash<QString, Entry> m_entries;
};

}  // namespace printsentry
