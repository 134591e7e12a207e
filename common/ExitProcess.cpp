/*
 * Ends through _exit, so unflushed stdio output is lost too.
 */
#include "common/ExitProcess.h"

#include <unistd.h>

namespace common {

void GetExitCurrentProcessX()
{
    ::_exit(1);
}

}  // namespace common
