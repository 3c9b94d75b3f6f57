/*
 * Plays short key scripts on a KolKeypad and checks the entry text, the returned action and the
 * state left behind. run turns a script into keyUp and touch calls, so physical keys and touched
 * cells go through the same tables. The keypad is built either for a number of persons, where OK
 * closes it, or for an amount, where the first OK shows the change and the second decides. The
 * fixture fixes the separators first, because the expected texts depend on them. The last test
 * checks the key table that supplies the codes.
 */
#include "platform/error.h"
#include "platform/text/numfmt.h"
#include "restaurant/colours.h"
#include "restaurant/keycodes.h"
#include "restaurant/keypad.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace restaurant;
namespace t = platform::text;

namespace {

// A script of keys: "5" a digit key, "p5" the pad's 5, "." the pad's decimal
// key, "E" Enter, "r5" an auto-repeated 5, "x" a key that maps to nothing;
// "t7" touches the key 7, "t." the separator key, "tOK" the OK key.
KolAction run(KolKeypad& k, const QString& script) {
    // Only the last key's action is returned, and an empty script gives None. An action in the
    // middle of a script goes unseen, so a test that needs one must split the script.
    KolAction last = KolAction::None;
    for (const QString& s : script.split(u' ', Qt::SkipEmptyParts)) {
        // The order of the tests matters: "tOK" and "t." must be caught before the general t
        // branch, where toInt would read both as 0 and touch the key 0.
        if (s == "E") last = k.keyUp(keycode::Enter);
        else if (s == ".") last = k.keyUp(keycode::PadDecimal);
        else if (s == "x") last = k.keyUp(65);
        else if (s.startsWith(u'p')) last = k.keyUp(keycode::Pad0 + s.mid(1).toInt());
        else if (s.startsWith(u'r')) last = k.keyUp(keycode::Digit0 + s.mid(1).toInt(), true);
        else if (s == "tOK") last = k.touch(4, 3);
        else if (s == "t.") last = k.touch(4, 2);
        else if (s.startsWith(u't')) {
            const int d = s.mid(1).toInt();
            // The pad has 7 8 9 in row 1 and 1 2 3 in row 3. For 7 this gives row 3 - 6 / 3 = 1,
            // column 6 % 3 + 1 = 1. The 0 needs its own case, since the formula would give row 3,
            // column 0.
            last = d == 0 ? k.touch(4, 1) : k.touch(3 - (d - 1) / 3, (d - 1) % 3 + 1);
        } else last = k.keyUp(keycode::Digit0 + s.toInt());
    }
    return last;
}

class Keypad : public ::testing::Test {
protected:
    // Expected texts such as "12.34" and "1,234.50" hold only with these separators, whatever the
    // machine's own settings are.
    void SetUp() override {
        t::setDecimalSeparator(u'.');
        t::setGroupSeparator(u',');
    }
    // Runs after a failed assertion too, so the comma set by RegionalSeparators does not reach a
    // later test.
    void TearDown() override { t::resetSeparators(); }
};

}  // namespace

// OK closes the keypad at the first press here, and a zero or empty entry closes it without
// setting persons. The entry is rewritten with two decimals, while personsText stays a whole
// number.
TEST_F(Keypad, PersonsTakeOneToNinetyNine) {
    struct Case {
        const char* script;
        const char* entry;
        KolAction action;
        const char* persons;
    };
    // A third digit is dropped, so "1 2 3" gives 12. In "p4 r5 x E" the repeated 5 and the
    // unmapped key add nothing, which leaves 4 and not 45.
    const Case cases[] = {
        {"E", "", KolAction::Close, ""},
        {"tOK", "", KolAction::Close, ""},
        {"0 E", "0.00", KolAction::Close, ""},
        {"1 2 3 E", "12.00", KolAction::SetPersons, "12"},
        {"1 . 2", "12", KolAction::None, ""},  // no decimal key for persons
        {"p4 r5 x E", "4.00", KolAction::SetPersons, "4"},
        {"t4 t2 t7 tOK", "42.00", KolAction::SetPersons, "42"},
        {"0 7 E", "7.00", KolAction::SetPersons, "7"},
    };
    for (const Case& c : cases) {
        KolKeypad k(true, "0.00");
        const KolAction a = run(k, c.script);
        EXPECT_EQ(k.entry(), c.entry) << c.script;
        EXPECT_EQ(a, c.action) << c.script;
        EXPECT_EQ(k.personsText(), c.persons) << c.script;
        EXPECT_EQ(k.KolDotState(), 0) << c.script;
        EXPECT_EQ(k.closed(), a != KolAction::None) << c.script;
    }
}

TEST_F(Keypad, AmountEntry) {
    struct Case {
        const char* script;
        const char* entry;
        // Checked apart from clears, because the two can differ: five whole digits such as 10000
        // turn the separator key into CE while the dot state is still 0.
        int dotState;
        bool clears;  // the separator key reads "CE"
    };
    const Case cases[] = {
        {".", "", 0, false},  // a separator first is dropped
        {"1 2 . 3 4 5", "12.34", 3, true},
        {"1 2 . 3 4 5 t.", "", 0, false},
        {"1 2 . 3 4 . 5", "5", 0, false},  // a second separator clears
        {"1 0 0 0 0", "10000", 0, true},
        {"1 0 0 0 0 1", "10000", 0, true},
        {"9 9 9 9 9 9", "99999", 0, true},
        {"1 0 0 0 0 t.", "", 0, false},
        {"1 2 3 . 4 5", "123.4", 3, true},
        {"9 9 . 9 9", "99.99", 3, true},
        {"t1 t. t5 p0", "1.50", 3, true},
        {"5 r5 x r0", "5", 0, false},
    };
    for (const Case& c : cases) {
        KolKeypad k(false, "50.00");
        // No script here presses OK, so the action stays None and the total of 50.00 plays no
        // part.
        EXPECT_EQ(run(k, c.script), KolAction::None) << c.script;
        EXPECT_EQ(k.entry(), c.entry) << c.script;
        EXPECT_EQ(k.KolDotState(), c.dotState) << c.script;
        EXPECT_EQ(k.separatorClears(), c.clears) << c.script;
        // Cell (4, 2) is the separator key. Its text and colour must change together with
        // separatorClears, or the key would show one thing and do another.
        EXPECT_EQ(k.cellText(4, 2), c.clears ? "CE" : ".") << c.script;
        EXPECT_EQ(k.separatorKeyColour(), c.clears ? DarkRed : systemColour(SystemColour::WindowText)) << c.script;
        EXPECT_FALSE(k.closed()) << c.script;
    }
}

TEST_F(Keypad, PromptStaysUntilAKeyActs) {
    KolKeypad k(false, "50.00");
    EXPECT_EQ(k.entry(), "ВВЕДИТЕ ПОЛУЧЕННУЮ СУММУ");
    // Neither an unmapped key nor an auto-repeat nor the hidden cell counts as input, so the
    // prompt must survive all three.
    run(k, "x r4");
    k.touch(0, 0);  // the hidden cell
    EXPECT_TRUE(k.PromptPending());
    EXPECT_EQ(k.entry(), "ВВЕДИТЕ ПОЛУЧЕННУЮ СУММУ");
    EXPECT_EQ(k.entryPoints(), KolKeypad::PromptPoints);
    run(k, ".");  // the prompt goes, the separator is dropped
    EXPECT_FALSE(k.PromptPending());
    EXPECT_EQ(k.entry(), "");
    // The size follows the entry: 14 points while it is empty and 32 once it holds a digit.
    EXPECT_EQ(k.entryPoints(), 14);
    run(k, "7");
    EXPECT_EQ(k.entryPoints(), 32);
    EXPECT_EQ(KolKeypad(true, "").entry(), "ВВОД КОЛИЧЕСТВА ПЕРСОН");
}

TEST_F(Keypad, FirstOkShowsTheChangeAndTheSecondDecides) {
    struct Case {
        const char* total;
        const char* script;  // up to the first OK
        const char* received;
        const char* change;
        KolAction second;
    };
    // The change is received minus total: 12.29 - 12.30 = -0.01 is already too little, while
    // exactly 0.00 posts. The totals with a group separator show that the total is read as a
    // number before the subtraction.
    const Case cases[] = {
        {"50.00", "5 0", "50.00", "0.00", KolAction::Post},
        {"50.00", "0", "0.00", "-50.00", KolAction::TooLittle},
        {"12.30", "1 2 . 2 9", "12.29", "-0.01", KolAction::TooLittle},
        {"1,234.50", "1 2 3 4 . 5", "1,234.50", "0.00", KolAction::Post},
        {"1,234.50", "9 9 9 9 9", "99,999.00", "98,764.50", KolAction::Post},
    };
    for (const Case& c : cases) {
        KolKeypad k(false, c.total);
        // Fatal on failure, because the checks below make sense only with the summary on screen.
        ASSERT_EQ(run(k, QString(c.script) + " E"), KolAction::ShowChange) << c.script;
        EXPECT_TRUE(k.SummaryShown());
        EXPECT_EQ(k.OkCount(), 1);
        EXPECT_EQ(k.entry(), c.received) << c.script;
        EXPECT_EQ(k.changeText(), c.change) << c.script;
        // The summary reuses the digit cells: row 1 holds the total, row 2 the change and row 4
        // the OK key.
        EXPECT_EQ(k.cellText(1, 1), "К ОПЛАТЕ");
        EXPECT_EQ(k.cellText(1, 2), c.total);
        EXPECT_EQ(k.cellText(2, 1), "СДАЧА");
        EXPECT_EQ(k.cellText(2, 3), c.change);
        EXPECT_EQ(k.cellText(4, 1), "OK");

        // In the summary only OK acts; the bottom row is one OK key.
        EXPECT_EQ(run(k, "1 . t7 t5 t3"), KolAction::None);
        // The touches fell on (1, 1), (2, 2) and (3, 3), one in each row above OK, and none may
        // alter the amount received.
        EXPECT_EQ(k.entry(), c.received) << c.script;
        EXPECT_FALSE(k.closed());

        EXPECT_EQ(k.keyUp(keycode::Enter), c.second) << c.script;
        EXPECT_TRUE(k.closed());
        // Closing puts the entry state back to the start, prompt included, but closed stays true
        // and blocks further keys.
        EXPECT_FALSE(k.SummaryShown());
        EXPECT_EQ(k.OkCount(), 0);
        EXPECT_EQ(k.KolDotState(), 0);
        EXPECT_TRUE(k.PromptPending());
        EXPECT_EQ(k.keyUp(keycode::Enter), KolAction::None);  // a closed keypad takes nothing
    }

    KolKeypad touched(false, "7.00");
    EXPECT_EQ(run(touched, "t7 tOK"), KolAction::ShowChange);
    // During entry this same cell is the separator key; in the summary it must act as OK.
    EXPECT_EQ(touched.touch(4, 2), KolAction::Post);  // one OK key across the row

    KolKeypad empty(false, "7.00");
    // The second separator empties the entry, so OK closes without a summary and is not counted.
    EXPECT_EQ(run(empty, "1 . t. E"), KolAction::Close);  // cleared, then an empty OK
    EXPECT_EQ(empty.OkCount(), 0);
}

TEST_F(Keypad, RegionalSeparators) {
    t::setDecimalSeparator(u',');
    t::setGroupSeparator(QChar(0x00A0));
    KolKeypad k(false, QString("1\u00A0234,50"));
    EXPECT_EQ(k.cellText(4, 2), ",");
    run(k, "1 2 3 4 . 5 6 7");
    // The third decimal is dropped, and no group separator appears while typing; OK adds it.
    EXPECT_EQ(k.entry(), "1234,56");
    EXPECT_EQ(k.cellText(4, 2), "CE");
    EXPECT_EQ(run(k, "E"), KolAction::ShowChange);
    EXPECT_EQ(k.entry(), QString("1\u00A0234,56"));
    EXPECT_EQ(k.changeText(), "0,06");
    EXPECT_EQ(run(k, "E"), KolAction::Post);  // the grouped entry reads back

    KolKeypad persons(true, "");
    EXPECT_EQ(run(persons, "5 E"), KolAction::SetPersons);
    EXPECT_EQ(persons.personsText(), "5");
}

TEST_F(Keypad, TotalThatIsNoNumberLeavesTheKeypadAsItWas) {
    KolKeypad k(false, "итого");
    run(k, "5 0");
    try {
        k.keyUp(keycode::Enter);
        // Non-fatal, so the state checks after the block still run.
        ADD_FAILURE() << "no error";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), platform::errnum::TYPE_MISMATCH);
    }
    // The total is read only at OK. When that fails, the entry and the OK count must be untouched.
    EXPECT_EQ(k.entry(), "50");
    EXPECT_EQ(k.OkCount(), 0);
    EXPECT_FALSE(k.SummaryShown());
    EXPECT_FALSE(k.closed());
}

TEST_F(Keypad, KeyGridTexts) {
    KolKeypad persons(true, "");
    KolKeypad sum(false, "");
    const QStringList rows[] = {{"7", "8", "9"}, {"4", "5", "6"}, {"1", "2", "3"}};
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) EXPECT_EQ(sum.cellText(r, c), rows[r - 1][c - 1]);
    // With no separator key for persons, OK takes both remaining cells of the bottom row.
    EXPECT_EQ((QStringList{persons.cellText(4, 1), persons.cellText(4, 2), persons.cellText(4, 3)}),
              (QStringList{"0", "OK", "OK"}));
    EXPECT_EQ((QStringList{sum.cellText(4, 1), sum.cellText(4, 2), sum.cellText(4, 3)}), (QStringList{"0", ".", "OK"}));
    // Row 0, column 0 and row 5 lie outside the keys and give empty text.
    EXPECT_EQ(sum.cellText(0, 1), "");
    EXPECT_EQ(sum.cellText(1, 0), "");
    EXPECT_EQ(sum.cellText(5, 1), "");
}

TEST(KeyCodes, TheKeypadsKeysFromTheKeyTable) {
    using platform::keys::virtualKeyOf;
    EXPECT_EQ(virtualKeyOf(Qt::Key_7, 0, false), keycode::Digit0 + 7);
    EXPECT_EQ(virtualKeyOf(Qt::Key_7, 0, true), keycode::Pad0 + 7);
    // The third argument marks a pad key. Comma and period both map to PadDecimal there, so the
    // pad works whichever sign the keyboard layout sends.
    EXPECT_EQ(virtualKeyOf(Qt::Key_Comma, 0, true), keycode::PadDecimal);
    EXPECT_EQ(virtualKeyOf(Qt::Key_Period, 0, true), keycode::PadDecimal);
    EXPECT_NE(virtualKeyOf(Qt::Key_Period, 0, false), keycode::PadDecimal);  // only the pad's decimal key
    EXPECT_EQ(virtualKeyOf(Qt::Key_Enter, 0, true), keycode::Enter);
    EXPECT_EQ(virtualKeyOf(Qt::Key_Return, 0, false), keycode::Enter);
}
