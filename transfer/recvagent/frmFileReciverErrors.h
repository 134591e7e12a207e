#pragma once

#include "platform/PlatformError.h"
#include "platform/winsock/Winsock.h"

#include <cstdint>

// The error numbers of RecvAgent's records, as the run time and the socket control number such
// failures; those the platform layer already numbers are taken from it.
namespace recvagent::errors {

inline constexpr std::int32_t Overflow = platform::errnum::Overflow;
inline constexpr std::int32_t TypeMismatch = 13;
inline constexpr std::int32_t BadFileName = 52;
inline constexpr std::int32_t PermissionDenied = 70;
inline constexpr std::int32_t PathFileAccess = platform::errnum::PathFileAccess;
inline constexpr std::int32_t PathNotFound = 76;
inline constexpr std::int32_t InvalidArgument = platform::Winsock::InvalidArgument;
inline constexpr std::int32_t Timeout = platform::Winsock::TimedOut;
inline constexpr std::int32_t Refused = platform::Winsock::ConnectionRefused;

}  // namespace recvagent::errors
