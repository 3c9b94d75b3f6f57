#pragma once
// The whole process state (the workstation's and the platform's) fresh for
// one test and restored when it goes. The ports installed when the scope
// begins (dialogs, end of program, clock, printer, the window ports) stay
// installed inside it.
#include "core/context.h"
#include "platform/context.h"

namespace testsupport {

class WorkstationScope {
public:
    WorkstationScope();
    ~WorkstationScope();
    WorkstationScope(const WorkstationScope&) = delete;
    WorkstationScope& operator=(const WorkstationScope&) = delete;

private:
    core::Workstation savedWorkstation_;
    platform::PlatformContext savedPlatform_;
};

}  // namespace testsupport
