// Names from the back office, discount cards, the check's sum, the server's
// clock, amounts typed as text and the folder picker.
#include "cashier/salescheck.h"
#include "core/context.h"
#include "core/lookups.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "fixtures/program_folder.h"
#include "platform/text/numfmt.h"
#include "platform/text/textfile.h"
#include "support/query_plans.h"
#include "support/scripted_dialogs.h"

#include <functional>
#include <gtest/gtest.h>

using namespace testsupport;
using core::MainConnection;

namespace {

// Drives the back-office and working-database look-ups with tables of cases and compares values,
// message boxes and error records. A fixture fills a database folder and opens both connections;
// the look-ups then read through those shared connections, so a test that drops a table or closes
// a connection changes what later calls in it see. Boxes must be queued on the dialogs before the
// call that raises them, and tests of quiet paths end by checking that nothing was shown. Most
// checks are EXPECT in a loop, so one bad row doesn't hide the rest.
const QString kClosed = "Операция не допускается, если объект закрыт.";

// Each row serves a case below. Point 20 is the plain activated card; 21 has a percent but no
// activation; 22 has Null in name, card and activation; 23 stores 14 characters instead of 13; 24
// holds an underscore where 20 has a zero, so a wildcard reading would confuse the two; 25 is
// activated with a Null percent. Changing a number here shifts the expected values of several
// tests.
const char* const kBackOffice = R"(
INSERT INTO point (point_number, name_point, closed, post, card_number, card_activated, discount_card_percent) VALUES
    (1, 'Торговый зал', 0, 0, NULL, 0, 0),
    (20, 'Иванов И. И.', 0, 1, '2800000000011', 1, 0.05),
    (21, 'Петров П. П.', 0, 1, '2800000000028', 0, 0.10),
    (22, NULL, 0, 1, NULL, NULL, 0.07),
    (23, 'Сидоров С. С.', 0, 1, '28000000000355', 1, 0.03),
    (24, 'Карта с подчёркиванием', 0, 1, '2800000_00011', 1, 0.02),
    (25, 'Без процента', 0, 1, '2800000000042', 1, NULL);
INSERT INTO articl (articl_number, articl_name, closed, act_pass) VALUES (1, 'Розничная продажа', 0, 0), (2, NULL, 0, 0);
INSERT INTO "user" (user_number, user_name) VALUES (5, 'петрова'), (6, NULL);
INSERT INTO tovar (tovar_number, tovar_name, izmer_number, kat_number) VALUES (100, 'Хлеб', 1, 5), (101, NULL, 1, 5);
INSERT INTO tovar_code (tovar_code_number, tovar_bar_code, tovar_number) VALUES
    (1, '4820000000017', 100), (2, '4820000000024', 101);
)";

// googletest builds a new fixture object for each test, so rows added or tables dropped in one
// test are set up again for the next.
class Lookups : public ::testing::Test {
protected:
    // Both databases are put in place before a connection is opened on them. The working database
    // supplies the "list" table that the check's sum reads, the back office the names, cards and
    // barcodes.
    void SetUp() override {
        folder.installShippedWorkingDb();
        folder.installBackOffice(kBackOffice);
        folder.openLocal();
        folder.openMain();
    }
    QString lastReport() const { return folder.lastErrorRecord(); }
    ProgramFolder folder;
    ScriptedDialogs dialogs;
};

// A missing row and a Null name must both come back as empty text, so a caller can't tell them
// apart. The barcode is compared whole: 4820000000018 differs from the stored 4820000000017 only
// in its last digit and finds nothing, and a typed "%" is an ordinary character.
TEST_F(Lookups, NamesFoundAbsentAndNull) {
    struct {
        const char* what;
        std::function<QString()> call;
        QString want;
    } cases[] = {
        {"point", [] { return core::GetNameOfPoint(20); }, "Иванов И. И."},
        {"point unknown", [] { return core::GetNameOfPoint(999); }, ""},
        {"point Null", [] { return core::GetNameOfPoint(22); }, ""},
        {"articl", [] { return core::GetArticlName(1); }, "Розничная продажа"},
        {"articl unknown", [] { return core::GetArticlName(9); }, ""},
        {"articl Null", [] { return core::GetArticlName(2); }, ""},
        {"user", [] { return core::GetUserName(5); }, "петрова"},
        {"user unknown", [] { return core::GetUserName(9); }, ""},
        {"user Null", [] { return core::GetUserName(6); }, ""},
        {"tovar", [] { return core::GetTovarName(100); }, "Хлеб"},
        {"tovar unknown", [] { return core::GetTovarName(9); }, ""},
        {"tovar Null", [] { return core::GetTovarName(101); }, ""},
        {"barcode", [] { return core::GetTovarNameByBarcode("4820000000017"); }, "Хлеб"},
        {"barcode, other check digit", [] { return core::GetTovarNameByBarcode("4820000000018"); }, ""},
        {"barcode with a wildcard", [] { return core::GetTovarNameByBarcode("482000000001%"); }, ""},
        {"barcode, name Null", [] { return core::GetTovarNameByBarcode("4820000000024"); }, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.call().toStdString(), c.want.toStdString()) << c.what;
    // Neither an unknown number nor a Null counts as an error, so no box may appear.
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(Lookups, BlankBarcodesAndWrongCardLengthsAskNothing) {
    MainConnection().close();  // any query would now end in the reconnect messages
    EXPECT_EQ(core::GetTovarNameByBarcode("   "), "");
    EXPECT_EQ(core::GetTovarNameByBarcode(""), "");
    // Length is judged on the text as typed, blanks included: 12 and 14 characters are both
    // refused before any query, though the 14 are a valid card with a blank in front.
    EXPECT_EQ(core::GetClientNumberByCard("280000000001"), 0);  // 12 characters
    EXPECT_FALSE(core::CardStatus(" 2800000000011"));          // 14 characters
}

TEST_F(Lookups, AFailedReadIsShownReportedAndGivesTheStartingValue) {
    // Four look-ups read point, so dropping it fails them all. The table tovar_code stays, yet the
    // barcode look-up fails too because the name it returns comes from tovar.
    folder.exec("db_gate.mdb", "drop table point; drop table articl; drop table \"user\"; drop table tovar;");
    struct {
        const char* place;
        std::function<QVariant()> call;
        QVariant want;
    } cases[] = {
        {"GetNameOfPoint", [] { return QVariant(core::GetNameOfPoint(20)); }, ""},
        {"GetArticlName", [] { return QVariant(core::GetArticlName(1)); }, ""},
        {"GetUserName", [] { return QVariant(core::GetUserName(5)); }, ""},
        {"GetTovarName", [] { return QVariant(core::GetTovarName(100)); }, ""},
        {"GetTovarNameByBarcode", [] { return QVariant(core::GetTovarNameByBarcode("4820000000017")); }, ""},
        {"GetClientNumberByCard", [] { return QVariant(core::GetClientNumberByCard("2800000000011")); }, 0},
        {"CardStatus", [] { return QVariant(core::CardStatus("2800000000011")); }, false},
        {"GetDiscountPercent", [] { return QVariant(core::GetDiscountPercent(20)); }, 0.0},
    };
    // A query that fails to open is silent and leaves a closed recordset; the error arises when
    // the look-up reads from it. That is why each row expects 3704, the closed-object message, and
    // not a complaint about a missing table.
    for (const auto& c : cases) {
        dialogs.expect(Message{kClosed, "", Buttons::OK, Icon::None}, Answer::OK);
        // Both sides go through QVariant's text form, so one table can hold strings, numbers and a
        // bool.
        EXPECT_EQ(c.call().toString().toStdString(), c.want.toString().toStdString()) << c.place;
        // The record names the look-up that failed, so every function needs its own place name in
        // its error handling.
        EXPECT_EQ(lastReport().toStdString(),
                  QString("Where:\tBrovenalFunctions: %1\r\nWhat:\t(3704) %2\r\n").arg(c.place, kClosed).toStdString());
    }
}

TEST_F(Lookups, GetListSumForOnePointAndAll) {
    EXPECT_EQ(core::GetListSum(0), 0.0);  // an empty check
    // For point 1: 2 × 10.5 + 0.5 × 3.3 = 21 + 1.65 = 22.65. Point 2 adds 1 × 100, giving 122.65
    // for the whole check.
    core::LocalConnection().execute(
        "insert into list (kol, cena_rozn, point_number) values (2, 10.5, 1), (0.5, 3.3, 1), (1, 100, 2)");
    struct {
        int point;
        double sum;
    } cases[] = {{1, 22.65}, {2, 100}, {3, 0}, {0, 122.65}, {-5, 122.65}};
    // Zero and negative point numbers both mean the whole check, while an unused positive one
    // gives 0. The tolerance is there because 3.3 and the sums have no exact binary form.
    for (const auto& c : cases) EXPECT_NEAR(core::GetListSum(c.point), c.sum, 1e-9) << c.point;

    // Unlike the name look-ups, this one swallows a failed read: with the table gone the sum is 0,
    // the same as for an empty check.
    core::LocalConnection().execute("drop table list");
    EXPECT_EQ(core::GetListSum(0), 0.0);  // errors are ignored: no box
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// A wrong length is reported ahead of a wrong prefix: "28000" starts like a card but gets the
// length message, while 2900000000011 has 13 characters and gets the one about discount cards. The
// leading blank makes 14 characters and isn't trimmed away.
TEST_F(Lookups, CheckEANTellsWhyACodeIsNoCard) {
    struct {
        QString code;
        bool ok;
        QString message;
    } cases[] = {
        {"2800000000011", true, ""},
        {"28ABCDEFGHIJK", true, ""},  // neither digits nor the check digit are tested
        {"2900000000011", false, "Штрих-код не дисконтной карты. Откорректируйте."},
        {"28000", false, "Неверный штрих-код. Откорректируйте."},
        {" 2800000000011", false, "Неверный штрих-код. Откорректируйте."},
        {"", false, "Неверный штрих-код. Откорректируйте."},
    };
    for (const auto& c : cases) {
        // Only rows with a message queue a box; a box raised by an accepted code would have no
        // answer waiting.
        if (!c.message.isEmpty()) dialogs.expect(Message{c.message, "", Buttons::OK, Icon::None}, Answer::OK);
        EXPECT_EQ(core::CheckEAN(c.code), c.ok) << c.code.toStdString();
        // Checked inside the loop so that a box that never came is blamed on its own row, not on a
        // later one.
        EXPECT_TRUE(dialogs.done()) << c.code.toStdString();
    }
}

// The last typed character is dropped before the comparison. 2800000000019 becomes 280000000001
// and so finds card 2800000000011 of point 20. Typed "_" and "%" have to be escaped: read as a
// wildcard, 2800000000_1 would also match that card. The client look-up wants a stored card one
// character longer than the shortened text, whereas the state look-up accepts a longer one, hence
// 0 with true for 2800000000035.
TEST_F(Lookups, CardsAreFoundWithoutTheirCheckDigit) {
    struct {
        QString code;
        int client;
        bool active;
    } cases[] = {
        {"2800000000011", 20, true},
        {"2800000000019", 20, true},    // the check digit is not compared
        {"2800000000028", 21, false},   // not activated
        {"2899999999999", 0, false},    // nobody's card
        {"2800000000035", 0, true},     // stored with 14 characters: only the state finds it
        {"2800000_00019", 24, true},    // a stored "_" matches itself
        {"28000000000%1", 0, false},    // typed wildcards match only themselves
        {"2800000000_11", 0, false},
        {"%%%%%%%%%%%%1", 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(core::GetClientNumberByCard(c.code), c.client) << c.code.toStdString();
        EXPECT_EQ(core::CardStatus(c.code), c.active) << c.code.toStdString();
    }
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(Lookups, OnlyTheBlankCountsAsABlank) {
    // Point 30 has a card of 12 characters, which can only be reached by typing a blank as the
    // thirteenth. The barcode row is a single tab, to show that the blank test on barcodes spares
    // it.
    folder.exec("db_gate.mdb", "INSERT INTO point (point_number, name_point, post, card_number, card_activated) VALUES "
                               "(30, 'Двенадцать знаков', 1, '280000000001', 1);"
                               "INSERT INTO tovar_code (tovar_code_number, tovar_bar_code, tovar_number) "
                               "VALUES (3, '\t', 100);");
    struct {
        QString code;
        int client;
        bool active;
    } cards[] = {
        {" 280000000001", 30, true},   // a blank before: 12 characters of card and the blank
        {"280000000001 ", 30, true},   // blanks go first, then the check digit
        {"\t280000000001", 0, false},  // a tab is no blank: no 12-character card
        {"\u00a0280000000001", 0, false},
        {"\n280000000001", 0, false},
    };
    // The 13 characters are counted with the blank, which is trimmed afterwards: " 280000000001"
    // passes the length test and then finds point 30, while the same 12 characters without a blank
    // are refused. A tab, a no-break space or a line break stays in the text and spoils the match.
    for (const auto& c : cards) {
        EXPECT_EQ(core::GetClientNumberByCard(c.code), c.client) << c.code.toStdString();
        EXPECT_EQ(core::CardStatus(c.code), c.active) << c.code.toStdString();
    }
    // A barcode of a tab is a barcode, not a blank one.
    EXPECT_EQ(core::GetTovarNameByBarcode("\t"), "Хлеб");
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// The back office declares no collation of its own, as a tool other than
// this program would make it; letter case is ignored all the same.
TEST_F(Lookups, BackOfficeTextsCompareIgnoringLetterCaseAndKeepTheirIndexes) {
    // Guards the premise: with no "collate" in the schema, the case-blind matches below can't come
    // from the table definitions.
    EXPECT_EQ(core::OpenForward("select count(*) as n from sqlite_master where sql like '%collate%'", MainConnection())
                  .value("n")
                  .toInt(),
              0);
    // PAK09 gets the lower tovar_code_number, 4 against 5 for PAK01, so that picking by number and
    // picking by barcode order give different rows.
    folder.exec("db_gate.mdb", "INSERT INTO tovar (tovar_number, tovar_name) VALUES (102, 'Пакет'), (103, 'Ёлка'),"
                               " (104, 'Пакет большой');"
                               "INSERT INTO tovar_code (tovar_code_number, tovar_bar_code, tovar_number) VALUES "
                               "(4, 'PAK09', 104), (5, 'PAK01', 102), (6, 'ёлка-Ж', 103), (7, 'a[1]%_9', 100);");
    // Case is folded for Latin and Cyrillic alike, but ё and е stay different letters. A prefix
    // such as pak0 or a trailing blank finds nothing, and the characters [ ] % _ stand for
    // themselves.
    struct {
        const char* barcode;
        const char* name;
    } cases[] = {
        {"PAK01", "Пакет"}, {"pak01", "Пакет"}, {"Pak01", "Пакет"}, {"pak09", "Пакет большой"},
        {"ЁЛКА-ж", "Ёлка"}, {"ёлка-ж", "Ёлка"}, {"елка-ж", ""},     {"pak0", ""},
        {"pak01 ", ""},     {"A[1]%_9", "Хлеб"}, {"a[1]%_8", ""},   {"a_1]%_9", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::GetTovarNameByBarcode(QString::fromUtf8(c.barcode)).toStdString(), c.name) << c.barcode;
    // The sales window's look-up, its check digit not compared: of PAK01 and
    // PAK09 the one stored as typed, whatever its letter case.
    for (const char* code : {"pak01", "Pak01", "PAK01"}) {
        platform::db::Recordset row = cashier::FindBarcodeRow(code);
        // ASSERT, because the next line reads a field and needs a current row.
        ASSERT_FALSE(row.eof()) << code;
        EXPECT_EQ(row.value("tovar_bar_code").toString(), "PAK01") << code;
    }
    // No pak05 is stored, so PAK01 and PAK09 match equally once the last character is ignored, and
    // number 4 wins over 5.
    EXPECT_EQ(cashier::FindBarcodeRow("pak05").value("tovar_bar_code").toString(), "PAK09");  // the lowest number
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // Every statement of the look-ups is an index search on a million rows as on ten.
    const std::function<void()> calls[] = {
        [] { core::GetTovarNameByBarcode("pak01"); },
        [] { core::GetTovarNameByBarcode("4820000000017"); },
        [] { cashier::FindBarcodeRow("pak01"); },
        [] { cashier::FindBarcodeRow("4820000000019"); },
        [] { core::GetClientNumberByCard("28ab000000019"); },
        [] { core::CardStatus("2800000000019"); },
    };
    for (const auto& call : calls) {
        // Collects the plans of the statements that the call runs on this connection. Exactly one
        // is expected, so an added query in a look-up fails here.
        const QList<QueryPlan> plans = queryPlansOf(MainConnection(), call);
        ASSERT_EQ(plans.size(), 1);
        // SQLite words a covering index differently, so both forms count. SCAN has to be excluded
        // separately because a walk through a whole index also says USING INDEX.
        const bool indexed = plans[0].plan.contains("USING INDEX") || plans[0].plan.contains("USING COVERING INDEX");
        EXPECT_TRUE(indexed && !plans[0].plan.contains("SCAN"))
            << plans[0].sql.toStdString() << "\n" << plans[0].plan.toStdString();
    }
}

// The percent counts only with activation: 21 has 0.10 stored but gets 0, and 22 gets 0 because
// its activation is Null. Point 25 is activated with a Null percent, and 999 doesn't exist; both
// give 0 as well.
TEST_F(Lookups, DiscountOnlyForAnActivatedCard) {
    struct {
        int client;
        double percent;
    } cases[] = {{20, 0.05}, {21, 0}, {22, 0}, {25, 0}, {999, 0}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(core::GetDiscountPercent(c.client), c.percent) << c.client;
}

TEST_F(Lookups, ServerDateTime) {
    // SQLite's datetime() gives whole seconds. A call at 14:30:15.7 returns 14:30:15, earlier than
    // the moment before the call, so the lower bound goes back one second.
    QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    QDateTime server = core::GetServerDateTime();
    EXPECT_GE(server, before);
    EXPECT_LE(server, QDateTime::currentDateTime().addSecs(1));
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // The server's form for any letter case of the provider; SQLite's "now" otherwise.
    const QString serverForm = "select getdate() as my_date", file = "select datetime('now','localtime') as my_date";
    // The provider must open the string and include ".1": a leading blank or a bare SQLOLEDB falls
    // through to the file form.
    struct {
        QString connection, query;
    } cases[] = {
        {"Provider=SQLOLEDB.1;Data Source=srv", serverForm},
        {"provider=sqloledb.1;Data Source=srv", serverForm},
        {"PROVIDER=SQLOLEDB.1", serverForm},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=db_gate.mdb", file},
        {" Provider=SQLOLEDB.1", file},
        {"Provider=SQLOLEDB", file},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::ServerDateTimeQuery(c.connection), c.query) << c.connection.toStdString();
}

TEST_F(Lookups, ServerDateTimeOfNullIsAFailedReadAndGivesThePCsTime) {
    const QDateTime pc(QDate(2024, 3, 5), QTime(14, 30, 15));
    // Pins the PC's time, so the fallback can be compared exactly.
    ClockScope clock(pc);
    struct {
        QString query;
        QString message;
        QString report;
    } cases[] = {
        {"select null as my_date", "Недопустимое использование Null", "(94) Недопустимое использование Null"},
        {"select null as my_date where 0", "Либо BOF, либо EOF имеют значение True, либо текущая запись была удалена.",
         "(3021) Либо BOF, либо EOF имеют значение True, либо текущая запись была удалена."},
        {"select now() as my_date", kClosed, "(3704) " + kClosed},
    };
    // Three failures with one outcome: a row holding Null gives 94, no row at all gives 3021, and
    // a statement SQLite can't run leaves a closed recordset and gives 3704. Each is shown,
    // recorded and answered with the PC's time.
    for (const auto& c : cases) {
        dialogs.expect(Message{c.message, "", Buttons::OK, Icon::None}, Answer::OK);
        EXPECT_EQ(core::ReadServerDateTime(c.query), pc) << c.query.toStdString();  // not midnight
        EXPECT_EQ(lastReport().toStdString(),
                  ("Where:\tBrovenalFunctions: GetServerDateTime\r\nWhat:\t" + c.report + "\r\n").toStdString());
    }
}

// The argument is changed in place as well as a result returned. Text without a point or comma
// gets ".00" appended even if it is then rejected: "abc" becomes "abc.00" and gives "". With
// "12,50" the result has a point while the argument keeps its comma. Exactly two decimals are
// required, and leading zeros, a plus sign or grouping blanks are refused.
TEST_F(Lookups, CorrectNumAndSeparator) {
    struct {
        QString input;
        QString result;
        QString after;
    } cases[] = {
        {"12", "12.00", "12.00"},       {"12,50", "12.50", "12,50"},   {" 7.00 ", "7.00", " 7.00 "},
        {"-3.50", "-3.50", "-3.50"},    {"0.05", "0.05", "0.05"},      {"12,5", "", "12,5"},
        {"12.345", "", "12.345"},       {"0012.00", "", "0012.00"},    {"+1.00", "", "+1.00"},
        {"1 000.00", "", "1 000.00"},   {"abc", "", "abc.00"},         {"", "", ".00"},
        // Only the blank U+0020 is dropped at the ends: a tab, a line break or
        // a no-break space is part of the text, which then is no amount.
        {"\t12", "", "\t12.00"},       {"12.00\n", "", "12.00\n"},    {"\u00a07.00", "", "\u00a07.00"},
        {"7.00\r\n", "", "7.00\r\n"},
    };
    for (QChar decimal : {QChar(u'.'), QChar(u',')}) {  // whatever the regional separator
        platform::text::setDecimalSeparator(decimal);
        for (const auto& c : cases) {
            // A fresh copy for each call, since the call may alter it and the row is used again
            // with the other separator.
            QString amount = c.input;
            EXPECT_EQ(core::CorrectNumAndSeparator(amount).toStdString(), c.result.toStdString())
                << '"' << c.input.toStdString() << "\" with " << QString(decimal).toStdString();
            EXPECT_EQ(amount.toStdString(), c.after.toStdString()) << '"' << c.input.toStdString() << '"';
        }
    }
    // The separator is shared state, so it is put back for the tests that follow.
    platform::text::resetSeparators();
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(Lookups, BrowseForFolderKeepsTheLastChoice) {
    // No value stands for Cancel, whereas an empty string is a choice made without a path; the
    // steps below depend on that difference.
    std::optional<QString> next;
    QStringList titles;
    core::workstation().folderPicker = [&](QWidget*, const QString& title) {
        titles << title;
        return next;
    };
    EXPECT_EQ(core::BrowseForFolder(nullptr, "Каталог файлов .GRR"), "");  // Cancel on the first use
    next = "/srv/grr";
    EXPECT_EQ(core::BrowseForFolder(nullptr, "Каталог файлов .GRR"), "/srv/grr");
    next.reset();
    EXPECT_EQ(core::BrowseForFolder(nullptr, "Каталог файлов .GRR"), "/srv/grr");  // Cancel keeps it
    next = "";  // a choice without a file-system path
    EXPECT_EQ(core::BrowseForFolder(nullptr, "Каталог файлов .GRR"), "");
    // Cancel now returns the empty choice, not /srv/grr: an empty answer replaces the remembered
    // folder like any other.
    next.reset();
    EXPECT_EQ(core::BrowseForFolder(nullptr, "Каталог файлов .GRR"), "");
    // Five entries for five calls: the picker opens each time, even with a folder remembered, and
    // gets the caller's title unchanged.
    EXPECT_EQ(titles, QStringList(5, "Каталог файлов .GRR"));
}

}  // namespace
