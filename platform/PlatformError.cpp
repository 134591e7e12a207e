/*
 * Formats the what() text once, at construction, so that what() only hands out a stored string.
 */
#include "platform/PlatformError.h"

#include <utility>

namespace platform {

PlatformError::PlatformError(std::int32_t number, QString source, QString description)
    : m_number(number), m_source(std::move(source)), m_description(std::move(description))
{
    // The source and description go in by one arg call, so a "%3" inside the source stays text.
    m_what = QStringLiteral("%1 (%2): %3").arg(m_number).arg(m_source, m_description).toStdString();
}

}  // namespace platform
