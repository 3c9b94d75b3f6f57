/*
 * Moves the workstation state aside and copies the platform state, then installs fresh objects
 * that carry over only the listed ports. A new port that tests need inside the scope has to be
 * added to these lists.
 */
#include "workstation_scope.h"

namespace testsupport {

WorkstationScope::WorkstationScope()
    : savedWorkstation_(std::move(core::workstation())), savedPlatform_(platform::context()) {
    core::Workstation fresh;
    fresh.folderPicker = savedWorkstation_.folderPicker;
    fresh.reconnectedNotice = savedWorkstation_.reconnectedNotice;
    fresh.editConnectionString = savedWorkstation_.editConnectionString;
    fresh.settingsOpener = savedWorkstation_.settingsOpener;
    core::workstation() = std::move(fresh);
    platform::PlatformContext ports;
    ports.dialogs = savedPlatform_.dialogs;
    ports.endProgram = savedPlatform_.endProgram;
    ports.clock = savedPlatform_.clock;
    ports.printer = savedPlatform_.printer;
    platform::context() = std::move(ports);
}

WorkstationScope::~WorkstationScope() {
    core::workstation() = std::move(savedWorkstation_);
    // The ports are restored by their own scopes.
    platform::PlatformContext& now = platform::context();
    // The dialogs, end of program and clock installed at this moment survive the restore; the
    // rest, the printer included, returns to its saved value.
    savedPlatform_.dialogs = now.dialogs;
    savedPlatform_.endProgram = now.endProgram;
    savedPlatform_.clock = now.clock;
    now = std::move(savedPlatform_);
}

}  // namespace testsupport
