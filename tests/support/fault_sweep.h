#pragma once
// Runs a scenario once to count the operations of a seam, then once for each
// i with the i-th operation failing, and hands every end state to the test.
#include "platform/fault.h"

#include <functional>
#include <gtest/gtest.h>

namespace testsupport {

struct SweepStep {
    int failAt = 0;        // 0: the run without a failure
    bool tripped = false;  // the fault did happen in this run
};

struct FaultSweep {
    // Makes the starting state afresh (a new program folder, a new check ...).
    std::function<void()> arrange;
    // The seam to count and fail, looked up after arrange().
    std::function<platform::FaultSeam&()> seam;
    // The scenario; errors it lets through are the test's to judge in check.
    std::function<void()> act;
    // Looks at the end state of one run.
    std::function<void(const SweepStep&)> check;
    platform::FaultSeam::Fault fault;

    // The number of operations counted in the clean run.
    int run() const {
        arrange();
        seam().clear();
        act();
        const int n = seam().count();
        check(SweepStep{0, false});
        for (int i = 1; i <= n; ++i) {
            SCOPED_TRACE(testing::Message() << "operation " << i << " of " << n << " failing");
            arrange();
            seam().failAt(i, fault);
            act();
            const bool tripped = seam().tripped();
            seam().clear();
            check(SweepStep{i, tripped});
        }
        return n;
    }
};

}  // namespace testsupport
