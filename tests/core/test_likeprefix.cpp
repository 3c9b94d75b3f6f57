// The range put in front of a LIKE on a typed code: it narrows the rows to
// those an index finds, and never drops a row that the LIKE would match.
#include "core/likeprefix.h"
#include "core/lookups.h"
#include "fixtures/program_folder.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

TEST(LikePrefix, TheStartThatLetterCaseCannotChange) {
    struct Case {
        const char* start;
        const char* from;
        const char* to;
    };
    const Case cases[] = {
        {"280000000001", "280000000001", "280000000002"},
        {"4820000000019", "4820000000019", "482000000001:"},
        {"28ab00000001", "28", "29"},
        {"Ab", "", ""},
        {"", "", ""},
        {"12%_", "12%_", "12%`"},  // typed wildcards are literals in the range as in the escaped pattern
        {" 46", " 46", " 47"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        const auto [from, to] = core::LikePrefixRange(QString::fromUtf8(c.start));
        EXPECT_EQ(from.toStdString(), c.from);
        EXPECT_EQ(to.toStdString(), c.to);
    }
}

TEST(LikePrefix, ACardWithLettersIsFoundWhateverTheirCase) {
    ProgramFolder folder;
    ScriptedDialogs dialogs;
    folder.installShippedWorkingDb();
    folder.installBackOffice("INSERT INTO point (point_number, name_point, closed, post, card_number, card_activated,"
                             " discount_card_percent) VALUES (30, 'Буквы', 0, 1, '28AB000000011', 1, 0.05),"
                             " (31, 'Цифры', 0, 1, '2800000000011', 0, 0.05)");
    folder.openLocal();
    folder.openMain();
    EXPECT_EQ(core::GetClientNumberByCard("28ab000000019"), 30);
    EXPECT_TRUE(core::CardStatus("28aB000000010"));
    EXPECT_EQ(core::GetClientNumberByCard("2800000000015"), 31);
    EXPECT_FALSE(core::CardStatus("2800000000015"));
    EXPECT_EQ(core::GetClientNumberByCard("2900000000015"), 0);
}

}  // namespace
