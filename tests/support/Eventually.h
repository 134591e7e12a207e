#pragma once

#include <QTest>

#include <utility>

namespace testsupport {

// Lets events run until `condition` holds or `ms` pass; the answer goes into EXPECT_/ASSERT_.
// QTest's QTRY_ macros must not be used here: outside a QTest run their failure is not a
// GoogleTest failure, so such a check could never fail.
template <class F>
bool eventually(F&& condition, int ms = 5000)
{
    return QTest::qWaitFor(std::forward<F>(condition), ms);
}

}  // namespace testsupport
