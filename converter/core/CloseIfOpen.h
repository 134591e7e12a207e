#pragma once

#include "common/Trap.h"
#include "platform/ado/Constants.h"

namespace converter {

// Closes a recordset or connection that is open. A failing state test counts as passed, so the
// close is still tried; a missing object is left alone.
template <class AdoObject>
void closeIfOpen(common::Trap& trap, AdoObject* object)
{
    if (object && trap.testOrPass([&] { return object->State() == platform::ado::adStateOpen; }))
        trap.step([&] { object->Close(); });
}

}  // namespace converter
