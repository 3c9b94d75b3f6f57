#pragma once
// A program folder with the shipped working database and the demo back
// office, both open; arrange() makes it afresh (fault sweeps).
#include "fixtures/program_folder.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>
#include <memory>

namespace testsupport {

class ShopFolder : public ::testing::Test {
protected:
    void SetUp() override { arrange(); }
    // The old folder goes first, as each restores the state it found.
    void arrange() {
        folder.reset();
        folder = std::make_unique<ProgramFolder>();
        folder->installShippedWorkingDb();
        folder->openLocal();
        folder->installBackOffice(readSqlFile(BROVENAL_SCHEMA_DIR "/demo_backoffice.sql"));
        folder->openMain();
    }
    ScriptedDialogs dialogs;  // before the folders, so that it outlives their scopes
    std::unique_ptr<ProgramFolder> folder;
};

}  // namespace testsupport
