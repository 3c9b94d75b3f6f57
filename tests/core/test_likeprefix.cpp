// The ranges put in front of a comparison on a typed code: they narrow the
// rows to those an index finds, and never drop a row that the comparison
// would take, whatever collation the back office declares.
#include "core/likeprefix.h"
#include "core/lookups.h"
#include "fixtures/program_folder.h"
#include "support/scripted_dialogs.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Writes each range as "from…to", so a whole range can be compared as one string and shown when a
// check fails.
QStringList texts(const QList<core::TextRange>& ranges) {
    QStringList s;
    for (const core::TextRange& r : ranges) s << r.from + u'…' + r.to;
    return s;
}

TEST(LikePrefix, OneRangePerLetterCaseVariantOfTheLeadingPart) {
    struct Case {
        const char* start;
        int count;
        QStringList some;
    };
    // The count is the product of the variants of each letter: "pak0" gives 2 × 2 × 3 × 1 = 12.
    // Only the first four characters of "abcdef" are used, 2 × 2 × 2 × 2 = 16, which limits the
    // length of the condition. The end of a range is its start with the last character raised by
    // one, so "9" ends at ":" and "z" at "{".
    const Case cases[] = {
        {"280000000001", 1, {"280000000001…280000000002"}},
        {"482000000009", 1, {"482000000009…48200000000:"}},
        {"pak0", 12, {"PAK0…PAK1", "pak0…pak1", "pAk0…pAk1", "pa\u212A0…pa\u212A1"}},  // "k": k, K and the Kelvin sign
        {"28ab", 4, {"28AB…28AC", "28ab…28ac", "28aB…28aC"}},
        {"ёЛ", 4, {"Ёл…Ём", "ёл…ём", "ЁЛ…ЁМ"}},
        {"zz", 4, {"zz…z{", "ZZ…Z["}},
        {"k1", 3, {"k1…k2", "K1…K2", "\u212A1…\u212A2"}},
        {"abcdef", 16, {"abcd…abce", "ABCD…ABCE"}},         // the rest is left to the comparison
        {"12%_[", 1, {"12%_[…12%_\\"}},
        {"", 0, {}},
        {"\U0001F600x", 0, {}},
    };
    for (const Case& c : cases) {
        // Names the typed start in the output, as the loop would otherwise not show which case
        // failed.
        SCOPED_TRACE(c.start);
        const QStringList got = texts(core::CaseVariantRanges(QString::fromUtf8(c.start)));
        EXPECT_EQ(got.size(), c.count) << got.join(' ').toStdString();
        for (const QString& r : c.some) EXPECT_TRUE(got.contains(r)) << r.toStdString();
    }
}

TEST(LikePrefix, TheServersRangeEndsAtTheLastDigitBelowNine) {
    struct Case {
        const char* start;
        const char* from;
        const char* to;  // nullptr: no range
    };
    // The end is found by going back to the last digit below nine, raising it and dropping what
    // follows: in "pak09" the 9 is passed over and 0 becomes 1, giving "pak1". Without such a
    // digit, as in "999" or "ABC", there is no range.
    const Case cases[] = {
        {"280000000001", "280000000001", "280000000002"},
        {"482000000009", "482000000009", "48200000001"},  // not "48200000000:", which sorts before "…09" in a linguistic order
        {"28000000000%", "28000000000%", "28000000001"},
        {"PAK0", "PAK0", "PAK1"},
        {"pak09", "pak09", "pak1"},
        {"12[3", "12[3", "12[4"},
        {"999", nullptr, nullptr},
        {"ABC", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        const auto r = core::AnyCollationRange(QString::fromUtf8(c.start));
        // A null end in the table means that no range may be returned, and such a case is finished
        // here.
        ASSERT_EQ(r.has_value(), c.to != nullptr);
        if (!r) continue;
        EXPECT_EQ(r->from.toStdString(), c.from);
        EXPECT_EQ(r->to.toStdString(), c.to);
    }
}

TEST(LikePrefix, ATypedCodeAsAPatternMatchesOnlyItself) {
    // "[" opens a set in T-SQL's LIKE.
    EXPECT_EQ(core::LikeLiteral("a[1]%_\\b").toStdString(), "a\\[1]\\%\\_\\\\b");
    // Digits have no special meaning in a pattern, so a plain code comes back unchanged. Above,
    // the backslash is doubled because it is itself the escape character.
    EXPECT_EQ(core::LikeLiteral("4820000000019").toStdString(), "4820000000019");
}

// Whatever the column declares (nothing, NOCASE, or the collation of earlier
// builds), every row the case-ignoring LIKE takes lies in the ranges, and
// the column's index serves them.
TEST(LikePrefix, NoRowTheComparisonTakesLiesOutsideTheRanges) {
    QTemporaryDir dir;
    createSqliteFile(dir.filePath("ranges.db"), "");
    platform::db::Connection c;
    c.open(fileConnectionString(dir.filePath("ranges.db")));
    // Holds case variants of the same start and values close to the end of a range, such as "9:"
    // and "Zz{", which a range that stopped too early would lose.
    const QStringList stored = {"PAK01", "pak09", "Pak0x", "pAk0", "ёлка", "ЁЛКА", "Ёлка", "28AB0001", "28ab0001",
                                "ABCDEFGH1", "abcdefgh2", "AbCdEfGhIj", "\u212A1", "K2", "k3", "99", "9:", "ZZ", "zz",
                                "Zz{", "Яблоко", "яблоко", "%x", "x", ""};
    const QStringList starts = {"pak0", "PAK0", "Pak0", "ёл", "ЁЛК", "28ab", "abcdefgh", "AbCdEfGhI", "k", "9", "zz",
                                "я", "Я", "%"};
    for (const char* declared : {"", " COLLATE NOCASE", " COLLATE UNOCASE"}) {
        SCOPED_TRACE(declared);
        // The index names no collation, so it takes the one declared for the column. The table is
        // therefore built anew for each declaration.
        c.executeScript(QString("DROP TABLE IF EXISTS t; CREATE TABLE t (n INTEGER PRIMARY KEY, v TEXT%1);"
                                "CREATE INDEX t_v ON t (v)")
                            .arg(declared));
        for (const QString& v : stored) c.execute("insert into t (v) values (?)", {v});
        for (const QString& start : starts) {
            SCOPED_TRACE(start.toStdString());
            QVariantList params;
            // Adds the bounds to params and returns a condition that the queries put directly
            // before "v like", so it must bring its own joining word.
            const QString ranges = core::RangeCondition(c, "v", start, params);
            ASSERT_FALSE(ranges.isEmpty());
            // The pattern goes in last, because its placeholder comes after those of the ranges.
            params << core::LikeLiteral(start) + '%';
            const QString taken = "select count(*) as n from t where v like ? escape '\\'";
            platform::db::Recordset all, inRanges;
            all.open(taken, c, {params.last()});
            inRanges.open(QString("select count(*) as n from t where %1v like ? escape '\\'").arg(ranges), c, params);
            // Each start must take at least one row, or the equality below could hold with nothing
            // found at all.
            EXPECT_GT(all.value("n").toInt(), 0);
            EXPECT_EQ(inRanges.value("n").toInt(), all.value("n").toInt());

            platform::db::Recordset plan;
            // The index holds v and the row number, which is n itself as the integer primary key,
            // so the query needs nothing from the table. "SCAN" in the plan would mean that the
            // ranges were not used to seek.
            plan.open(QString("explain query plan select n from t where %1v like ? escape '\\'").arg(ranges), c, params);
            QString detail;
            for (; !plan.eof(); plan.moveNext()) detail += plan.value("detail").toString() + '\n';
            EXPECT_TRUE(detail.contains("USING COVERING INDEX t_v") && !detail.contains("SCAN")) << detail.toStdString();
        }
    }
}

TEST(LikePrefix, ACardWithLettersIsFoundWhateverTheirCase) {
    ProgramFolder folder;
    ScriptedDialogs dialogs;
    folder.installShippedWorkingDb();
    // The cards cover Latin letters, digits only and Cyrillic letters. The one with digits is not
    // activated, to tell finding a card from its status.
    folder.installBackOffice("INSERT INTO point (point_number, name_point, closed, post, card_number, card_activated,"
                             " discount_card_percent) VALUES (30, 'Буквы', 0, 1, '28AB000000011', 1, 0.05),"
                             " (31, 'Цифры', 0, 1, '2800000000011', 0, 0.05), (32, 'Кириллица', 0, 1, '28ЖЯ000000011', 1, 0)");
    folder.openLocal();
    folder.openMain();
    // The typed code differs from the stored "28AB000000011" in case and in its last digit, and
    // still finds client 30: the last digit is not compared.
    EXPECT_EQ(core::GetClientNumberByCard("28ab000000019"), 30);
    EXPECT_TRUE(core::CardStatus("28aB000000010"));
    EXPECT_EQ(core::GetClientNumberByCard("28жя000000019"), 32);
    // A card that is not activated still gives its client; only CardStatus reports the difference.
    EXPECT_EQ(core::GetClientNumberByCard("2800000000015"), 31);
    EXPECT_FALSE(core::CardStatus("2800000000015"));
    // An unknown card gives 0, and the last check shows that no lookup here brought up a message.
    EXPECT_EQ(core::GetClientNumberByCard("2900000000015"), 0);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

}  // namespace
