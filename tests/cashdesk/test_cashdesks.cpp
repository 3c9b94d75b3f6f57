// The cash desks: the grid of the trading points, the amounts the cash
// buttons take, the booking of a movement as one unit, its messages and
// journal line, and the closing of the window.
#include "cashdesk/cashdesks.h"
#include "shift_fixture.h"

#include <gtest/gtest.h>

using namespace testsupport;
using cashdesk::CashButton;
using cashdesk::CashDesks;
namespace KassaColumn = cashdesk::KassaColumn;

namespace {

const QString kWrongAmount = "Введена неправильная сумма";
const QString kNoFunds = "В этой кассе недостаточно средств для выноса";

// Runs the desks on a real working database with scripted dialogs. Row indexes start at 0 while
// point numbers start at 1, so row 0 is point 1 ("Магазин") and row 1 is point 2 ("Бар").
class CashDesksTest : public ::testing::Test {
protected:
    // Zero balances let each test set just the ones it is about and state the results as plain
    // numbers.
    void SetUp() override { shift.local("update point_access set rest_kassa=0, rest_kassa_fiscal=0, cashier=0"); }
    QVariant balance(int point, const char* column) {
        return shift.scalar(QString("select %1 from point_access where point_number=%2").arg(column).arg(point));
    }
    // Counts the whole archive, so a test can tell that a refused movement stored no document for
    // any point.
    int documents() { return shift.scalar("select count(*) from nakl_arh").toInt(); }

    ScriptedDialogs dialogs;
    ShiftFolder shift;
};

// Accepted are whole numbers and exactly two decimals, with blanks around them ignored. Other text
// gives 0, which the caller refuses like a typed 0. A negative amount is parsed as it stands, so
// refusing it is left to the movement, as the next test shows.
TEST_F(CashDesksTest, AmountsAreWholeOrTwoDecimalsBehindAPointOrComma) {
    const struct {
        const char* typed;
        double amount;
    } cases[] = {{"100", 100},    {"100.00", 100}, {"100,00", 100}, {" 100.50 ", 100.5}, {"0.01", 0.01},
                 {"100.5", 0},    {"100.505", 0},  {"0", 0},        {"", 0},             {"сто", 0},
                 {"1 000", 0},    {"-5", -5}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(cashdesk::CashAmount(QString::fromUtf8(c.typed)), c.amount) << c.typed;
}

// The last input, an empty optional, is the cancelled prompt: it gets the same message as an empty
// string.
TEST_F(CashDesksTest, RefusedAmountsStoreNothing) {
    CashDesks desks;
    desks.Form_Load();
    for (std::optional<QString> typed : {std::optional<QString>("100.5"), std::optional<QString>("0"),
                                         std::optional<QString>("-5"), std::optional<QString>(""),
                                         std::optional<QString>()}) {
        SCOPED_TRACE(typed.value_or("<Cancel>").toStdString());
        // The script has to be in place before the call, because cashMovement asks and tells
        // before it returns.
        dialogs.expectInput(typed, "Введите сумму для вноса средств в нефискальную кассу торговой точки \"Магазин\"")
            .expect(Message{kWrongAmount, {}, Buttons::OK, Icon::None}, Answer::OK);
        desks.cashMovement(CashButton::Command5, 0);
        EXPECT_TRUE(dialogs.done());
    }
    EXPECT_EQ(documents(), 0);
    EXPECT_EQ(dialogs.inputsShown.size(), 5);
}

// The cases share one desk and build on each other, so their order matters: the fiscal balance
// goes 60 + 25.50 = 85.50, then to 0, and the non-fiscal one 40 + 100 = 140, then 140 - 140.01 =
// -0.01. The last step shows that a cash out may leave the desk one cent short.
TEST_F(CashDesksTest, EachButtonBooksItsDocumentBalanceMessageAndJournalLine) {
    shift.local("update point_access set rest_kassa=40, rest_kassa_fiscal=60 where point_number=1");
    const struct {
        CashButton button;
        const char* typed;
        const char* column;
        double after;
        bool fiscal;
        int type;
        const char* osn;
        QString message, event;
    } cases[] = {
        {CashButton::Command3, "25,50", "rest_kassa_fiscal", 85.5, true, 1, "Внос средств",
         "Сумма 25.5 успешно внесена в фискальную кассу торговой точки \"Магазин\"", "Внос ср-в в фиск. кассу"},
        {CashButton::Command4, "85.50", "rest_kassa_fiscal", 0, true, 2, "Вынос средств",
         "Сумма 85.5 успешно вынесена из фискальной кассы торговой точки \"Магазин\"", "Вынос ср-в из фиск. кассы"},
        {CashButton::Command5, "100", "rest_kassa", 140, false, 1, "Внос средств",
         "Сумма 100 успешно внесена в нефискальную кассу торговой точки \"Магазин\"", "Внос ср-в в нефиск. кассу"},
        {CashButton::Command6, "140.01", "rest_kassa", -0.01, false, 2, "Вынос средств",
         "Сумма 140.01 успешно вынесена из нефискальной кассы торговой точки \"Магазин\"", "Вынос ср-в из нефиск. кассы"},
    };
    CashDesks desks;
    desks.Form_Load();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const auto& texts = cashdesk::cashButtonTexts(c.button);
        // The typed text keeps its comma, while the message shows the parsed amount: "25,50" is
        // told as 25.5.
        dialogs.expectInput(QString(c.typed), texts.prompt + "\"Магазин\"")
            .expect(Message{c.message, {}, Buttons::OK, Icon::None}, Answer::OK);
        desks.cashMovement(c.button, 0);
        ASSERT_TRUE(dialogs.done());
        // Compared with a tolerance because the balance is a running sum of doubles.
        EXPECT_NEAR(balance(1, c.column).toDouble(), c.after, 1e-9);
        // Newest first, so the values read below belong to the movement just made; the count in
        // the next check proves that it added exactly one document.
        auto doc = core::OpenStatic("select * from nakl_arh order by nakl_number desc", core::LocalConnection());
        ASSERT_EQ(doc.recordCount(), ++n);
        EXPECT_EQ(doc.value("point1_number").toInt(), 1);
        EXPECT_EQ(doc.value("point2_number").toInt(), 0);
        EXPECT_EQ(doc.value("date_utv").toDate(), QDate(2024, 3, 15));
        EXPECT_EQ(doc.value("date_nakl").toDate(), QDate(2024, 3, 15));
        EXPECT_EQ(doc.value("nakl_time").toTime(), QTime(18, 0, 5));
        EXPECT_EQ(doc.value("osn").toString(), QString(c.osn));
        EXPECT_EQ(doc.value("articl_number").toInt(), 1);
        // The sum is stored positive for a cash out as well; nakl_type alone (1 in, 2 out) tells
        // the direction.
        EXPECT_DOUBLE_EQ(doc.value("sum_rozn").toDouble(), cashdesk::CashAmount(c.typed));
        EXPECT_EQ(doc.value("user_number").toInt(), 5);
        EXPECT_EQ(doc.value("fiscal_document").toBool(), c.fiscal);
        EXPECT_EQ(doc.value("nakl_type").toInt(), c.type);
        // A movement belongs to no check, so it has no master number, unlike the sales in the
        // small shift.
        EXPECT_TRUE(doc.value("nakl_number_master").isNull());
        EXPECT_EQ(doc.value("discount_percent").toDouble(), 0);
        // The journal: no open check (the restaurant mode), so the user is the
        // logged-in one and the document number empty.
        const QString amount = platform::text::general(cashdesk::CashAmount(c.typed));
        // The balance in cents: 140 - 140.01 is stored as -0.0100000000000051.
        EXPECT_EQ(shift.journal().value(n - 1), "18:00:05;;" + c.event + ";Магазин;;наличные;" + amount + ";;" +
                                                    platform::text::generalCents(c.after));
    }
}

// The window is loaded with 100 and the stored balance then drops to 10. Tested against the grid,
// 10.02 would pass; against the database it leaves -0.02, more than the one cent allowed, and is
// refused.
TEST_F(CashDesksTest, CashOutBeyondTheBalanceIsRefusedOnTheStoredBalance) {
    shift.local("update point_access set rest_kassa=100 where point_number=1");
    CashDesks desks;
    desks.Form_Load();  // the window reads 100
    shift.local("update point_access set rest_kassa=10 where point_number=1");
    // Two messages follow a refusal, in this order: the reason, then the request to repeat the
    // operation.
    dialogs.expectInput(QString("10.02"))
        .expect(kNoFunds)
        .expect("Сумма 10.02 не была вынесена из нефискальной кассы торговой точки \"Магазин\" Повторите операцию "
                "выноса средств.");
    desks.cashMovement(CashButton::Command6, 0);
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(documents(), 0);
    EXPECT_EQ(balance(1, "rest_kassa").toDouble(), 10);
    EXPECT_TRUE(shift.journal().isEmpty());
}

TEST_F(CashDesksTest, ACashOutIsTestedInCentsAndItsTextsShowCents) {
    // What the desk holds, the cash out, and whether the rest (in cents) may go below -0.01.
    const struct {
        const char* held;  // as SQL computes it, in doubles
        const char* out;
        bool booked;
        const char* after;  // the journal's balance
    } cases[] = {
        {"0.10", "0.11", true, "-0.01"},            // -0.00999999999999999500
        {"19.70", "19.71", true, "-0.01"},          // -0.0100000000000016: a cent, not more
        {"19.71 - 19.70", "0.02", true, "-0.01"},   // 0.01 held
        {"0.11 - 0.10", "0.02", true, "-0.01"},     // 0.00999999... is the cent it shows
        {"0.005", "0.01", true, "-0.01"},
        {"0.989", "1", true, "-0.01"},              // -0.011
        {"0.10", "0.12", false, ""},
        {"-0.01", "0.01", false, ""},
        {"-0.011", "0.01", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.held) + " less " + c.out);
        // The held amount goes into the SQL unquoted, so the database works out "19.71 - 19.70"
        // itself and stores the inexact double. Deleting the documents lets the check below expect
        // 1 or 0 for the case alone.
        shift.local(QString("delete from nakl_arh; update point_access set rest_kassa=%1 where point_number=1").arg(c.held));
        // The journal file is not cleared between cases, so its length is taken before the
        // movement and compared afterwards.
        const int lines = int(shift.journal().size());
        CashDesks desks;
        desks.Form_Load();
        const QString tail = " из нефискальной кассы торговой точки \"Магазин\"";
        dialogs.expectInput(QString(c.out));
        if (c.booked)
            dialogs.expect(QString("Сумма ") + c.out + " успешно вынесена" + tail);
        else
            dialogs.expect(kNoFunds).expect(QString("Сумма ") + c.out + " не была вынесена" + tail +
                                            " Повторите операцию выноса средств.");
        desks.cashMovement(CashButton::Command6, 0);
        EXPECT_TRUE(dialogs.done());
        EXPECT_EQ(documents(), c.booked ? 1 : 0);
        // An assertion, not an expectation: last() below must not run on an empty list.
        ASSERT_EQ(shift.journal().size(), lines + (c.booked ? 1 : 0));
        if (c.booked)
            EXPECT_EQ(shift.journal().last(),
                      QString("18:00:05;;Вынос ср-в из нефиск. кассы;Магазин;;наличные;") + c.out + ";;" + c.after);
    }
}

// An empty balance is shown blank but reckoned as 0: the first cent out leaves -0.01 and is
// booked, the second would leave -0.02 and is refused.
TEST_F(CashDesksTest, AnEmptyBalanceCountsAsZero) {
    shift.local("update point_access set rest_kassa=NULL where point_number=2");
    CashDesks desks;
    desks.Form_Load();
    EXPECT_EQ(desks.grid().text(1, KassaColumn::NonFiscal), "");
    EXPECT_EQ(desks.grid().text(1, KassaColumn::Total), "");  // empty when either is
    dialogs.expectInput(QString("0.01")).expect("Сумма 0.01 успешно вынесена из нефискальной кассы торговой точки \"Бар\"");
    desks.cashMovement(CashButton::Command6, 1);
    EXPECT_DOUBLE_EQ(balance(2, "rest_kassa").toDouble(), -0.01);
    dialogs.expectInput(QString("0.01")).expect(kNoFunds).expect(
        "Сумма 0.01 не была вынесена из нефискальной кассы торговой точки \"Бар\" Повторите операцию выноса средств.");
    desks.cashMovement(CashButton::Command6, 1);
    EXPECT_TRUE(dialogs.done());
}

TEST_F(CashDesksTest, GridShowsNamesBalancesTotalsAndTheShiftState) {
    shift.local("update point_access set rest_kassa=10, rest_kassa_fiscal=1234.5 where point_number=1;"
                "update point_access set fiscal_print=NULL where point_number=2");
    CashDesks desks;
    desks.Form_Load();
    // The customer, point 10 of the back office, gets no row.
    ASSERT_EQ(desks.rowCount(), 2);
    QStringList heads;
    for (int c = 0; c < desks.grid().columnCount(); ++c)
        heads << desks.grid().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(heads, QStringList({"Торговая точка", "Ост. фиск. кассы", "Ост. нефиск. кассы", "Ост. кассы (общий)",
                                  "Фискальный регистратор", "Состояние кассы", "point_number"}));
    QStringList row;
    // Column 4, the fiscal printer's, is left out of the comparison.
    for (int c : {0, 1, 2, 3, 5, 6}) row << desks.grid().text(0, c);
    EXPECT_EQ(row, QStringList({"Магазин", "1234.50", "10.00", "1244.50", "Открыта", "1"}));
    EXPECT_TRUE(desks.fiscalButtonsEnabled(0));
    EXPECT_FALSE(desks.fiscalButtonsEnabled(1));  // Null fiscal_print
    // The state is read afresh on every fetch.
    shift.local("update settings set smen_begin=0");
    // Nothing is reloaded after the update; the new text shows that the state does not come from
    // values kept by Form_Load.
    EXPECT_EQ(desks.grid().text(1, KassaColumn::State), "Закрыта");
}

// Rounding follows the decimal digits, not the binary value: 2.675 is held as slightly less, yet
// shows 2.68. The total is rounded from the unrounded balances: 2.675 + 1.005 gives 3.68, where
// adding the shown 2.68 and 1.01 would give 3.69. A rest of -0.001 shows as 0.00 without a minus.
TEST_F(CashDesksTest, TheGridShowsBalancesRoundedFromTheirShownDigits) {
    const struct {
        const char* fiscal;
        const char* nonFiscal;
        QStringList texts;  // fiscal, non-fiscal, total
    } cases[] = {
        {"2.675", "1.005", {"2.68", "1.01", "3.68"}},
        {"0.125", "19.71 - 19.70", {"0.13", "0.01", "0.14"}},  // 0.135000000000001563
        {"0.11 - 0.10", "-0.011", {"0.01", "-0.01", "0.00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fiscal);
        shift.local(QString("update point_access set rest_kassa_fiscal=%1, rest_kassa=%2 where point_number=1")
                        .arg(c.fiscal, c.nonFiscal));
        CashDesks desks;
        desks.Form_Load();
        EXPECT_EQ(QStringList({desks.grid().text(0, KassaColumn::Fiscal), desks.grid().text(0, KassaColumn::NonFiscal),
                               desks.grid().text(0, KassaColumn::Total)}),
                  c.texts);
    }
}

// Form_Load is called once, before the movement, so the 7.00 shows that cashMovement refreshes the
// grid itself.
TEST_F(CashDesksTest, AfterAMovementTheGridShowsTheNewBalancesFromTheFirstRow) {
    CashDesks desks;
    desks.Form_Load();
    dialogs.expectInput(QString("7")).expect("Сумма 7 успешно внесена в нефискальную кассу торговой точки \"Бар\"");
    desks.cashMovement(CashButton::Command5, 1);
    EXPECT_EQ(desks.grid().text(1, KassaColumn::NonFiscal), "7.00");
}

TEST_F(CashDesksTest, JournalTakesTheOpenChecksUserAndNumberInTheShopMode) {
    shift.local("delete from nakl; insert into nakl (nakl_number, user_number) values (321, 7)");
    // An open check in Form1Data is what makes this the shop mode; the other tests leave it unset
    // and get an empty document number in the journal.
    core::form1State().Form1Data = core::OpenStatic("select * from nakl", core::LocalConnection());
    // The cashier's lines write "09:05:00" into the same file: one form for both.
    ClockScope morning{QDateTime(QDate(2024, 3, 15), QTime(9, 5, 0))};
    CashDesks desks;
    desks.Form_Load();
    dialogs.expectInput(QString("3")).expect("Сумма 3 успешно внесена в нефискальную кассу торговой точки \"Магазин\"");
    desks.cashMovement(CashButton::Command5, 0);
    // Journal files are kept per user, so the line has to be looked for in the file of the check's
    // user 7, although user 5 is logged in.
    EXPECT_EQ(shift.journal("7"), QStringList{"09:05:00;321;Внос ср-в в нефиск. кассу;Магазин;;наличные;3;;3"});
    EXPECT_EQ(shift.scalar("select user_number from nakl_arh").toInt(), 5);  // the booking: the logged-in user
}

// Covers three ways out: the full mode closes without asking, No keeps the window open and writes
// nothing, and Yes ends the program by an exception instead of a return value.
TEST_F(CashDesksTest, ClosingInTheCashTotalsModeAsksThenEndsTheProgram) {
    const Message question{"Вы вошли как пользователь с ограниченными правами, с доступом только к итогам по кассе. "
                           "Приложение будет закрыто. Закрыть приложение?",
                           "Режим ограниченной функциональности", Buttons::YesNo, Icon::Question};
    CashDesks desks;
    EXPECT_TRUE(desks.Form_Unload());  // the full mode: no question
    EXPECT_EQ(shift.journal(), QStringList{"18:00:05;;Выход из кассы;;;;;;"});

    core::form1State().OnlyCashReportAccess = true;
    dialogs.expect(question, Answer::No);
    EXPECT_FALSE(desks.Form_Unload());
    EXPECT_EQ(shift.journal().size(), 1);
    dialogs.expect(question, Answer::Yes);
    EXPECT_THROW(desks.Form_Unload(), platform::ui::ProgramEnded);
    // The exit line is written before the exception leaves Form_Unload, so it is there although
    // the call did not return.
    EXPECT_EQ(shift.journal().size(), 2);
}

// Every statement of a cash out failing in turn: the document and the
// balance are both stored or neither; success is told only when stored, and
// the repeat the failure message asks for books it exactly once.
TEST(CashMovementFaults, EveryFailureLeavesTheDeskBeforeOrAfterAndTheRepeatBooksOnce) {
    ScriptedDialogs dialogs;
    // No messages are scripted here, since they differ with the statement that fails; the test
    // reads what was shown instead.
    dialogs.lenient = true;
    // Held in optionals so that each step of the sweep can start from a newly built folder and
    // window.
    std::optional<ShiftFolder> shift;
    std::optional<CashDesks> desks;
    auto told = [&](const QString& what) {
        for (const Message& m : dialogs.shown)
            if (m.text.contains(what)) return true;
        return false;
    };
    StateSweep sweep;
    sweep.arrange = [&] {
        // The window goes before the folder whose database it uses, and is built again after it.
        desks.reset();
        shift.reset();
        shift.emplace();
        shift->local("update point_access set rest_kassa_fiscal=100 where point_number=1");
        desks.emplace();
        desks->Form_Load();
        // Without this, told() could find a message from an earlier step and pass on it.
        dialogs.shown.clear();
    };
    sweep.act = [&] {
        // Scripted inside the act because the sweep also calls it for the repeat, which needs an
        // input of its own.
        dialogs.expectInput(QString("30"));
        desks->cashMovement(CashButton::Command4, 0);
    };
    sweep.state = [&] { return shift->state(); };
    // Also called when a statement failed but the stored state is already that of a clean run: the
    // user must then be told of success, or would book the 30 a second time.
    sweep.succeeded = [&] { EXPECT_TRUE(told("успешно вынесена")); };
    // Runs before the repeat, so the messages are those of the failed attempt alone. The short
    // "успешно" rules out a success text of any wording.
    sweep.failed = [&] {
        EXPECT_FALSE(told("успешно"));
        EXPECT_TRUE(told(" не была вынесена из фискальной кассы торговой точки \"Магазин\" Повторите операцию выноса средств."));
        EXPECT_TRUE(shift->folder.lastErrorRecord().contains("MMG: Nakl_arh_add_data"));
    };
    // Nothing to add: the sweep has already compared the repeat's state with the clean run, which
    // rules out a second booking. It must still be set, because calling an empty std::function
    // throws.
    sweep.repeated = [] {};
    // A floor on the sweep's count, so that a sweep that ended almost at once does not pass for
    // full coverage.
    EXPECT_GE(sweep.run(), 6);
    desks.reset();
}

}  // namespace
