// The look-ups of typed codes through the server path against PostgreSQL,
// on columns of three collations: C (code points), a linguistic one (ICU,
// which puts ":" and "&" before the digits) and a linguistic one that
// ignores letter case. Their statements are the server's (T-SQL) forms; the
// suite only spells "select top 1 …" as PostgreSQL does.
#include "cashier/salescheck.h"
#include "core/likeprefix.h"
#include "core/lookups.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "fixtures/program_folder.h"
#include "platform/db/odbc.h"
#include "postgres_server.h"
#include "sqlite_forms.h"
#include "support/scripted_dialogs.h"

#include <QRegularExpression>
#include <functional>
#include <utility>
#include <gtest/gtest.h>

using namespace testsupport;
using core::MainConnection;
using platform::db::Recordset;

namespace {

// %1 the schema, %2 the collation of the look-up columns.
const char* const kBackOffice = R"(
CREATE SCHEMA %1;
SET search_path TO %1;
CREATE TABLE tovar (tovar_number integer PRIMARY KEY, tovar_name varchar(255), izmer_number integer,
    kat_number integer);
CREATE TABLE tovar_code (tovar_code_number integer PRIMARY KEY, tovar_bar_code varchar(50) COLLATE %2,
    tovar_number integer);
CREATE INDEX tovar_code_bar_code ON tovar_code (tovar_bar_code);
CREATE TABLE point (point_number integer PRIMARY KEY, name_point varchar(255), closed smallint, post integer,
    address text, saldo double precision, card_number varchar(50) COLLATE %2, card_activated smallint,
    discount_card_percent double precision);
CREATE INDEX point_card_number ON point (card_number);
INSERT INTO tovar VALUES (1, 'Молоко', 1, 1), (2, 'Пакет', 1, 1), (3, 'Пакет большой', 1, 1),
    (4, 'Скобки', 1, 1), (5, 'Знаки', 1, 1);
INSERT INTO tovar_code VALUES (1, '4820000000099', 1), (2, 'PAK01', 2), (3, 'PAK09', 3), (4, '12[3]5', 4),
    (5, '12%3_5', 5), (6, '48200000000:9', 5);
INSERT INTO point VALUES (10, 'Иванов', 0, 1, NULL, 0, '2800000000099', -1, 0.05),
    (12, 'Процент', 0, 1, NULL, 0, '28000000009%5', -1, 0.05), (13, 'Подчёркивание', 0, 1, NULL, 0, '28000000009_7', 0, 0),
    (14, 'Скобка', 0, 1, NULL, 0, '28000000009[7', -1, 0), (15, 'Буквы', 0, 1, NULL, 0, '28AB000000099', -1, 0),
    (16, 'Длинная', 0, 1, NULL, 0, '280000000009999', -1, 0)
)";

// `schema` is both the schema holding this collation's copy of the tables and the label in test
// traces. `name` goes into the COLLATE clauses as raw SQL, so a name that needs double quotes
// carries them itself.
struct Collation {
    const char* schema;
    const char* name;
    bool ignoresCase;
};
// Tests pick entries by position, [1] for the ICU one and [2] for the one that ignores case, so
// the order must stay. The last name is qualified with public because the table script narrows
// search_path to the new schema alone.
const Collation kCollations[] = {
    {"c", "\"C\"", false},
    {"icu", "\"und-x-icu\"", false},
    {"ci", "public.ci", true},  // PostgreSQL 15 has no LIKE on it
};

// The server and the three table sets are built once for the suite; each test opens MainConnection
// afresh and must call use() before a look-up, as the tables exist only in the collations'
// schemas.
class ServerLookups : public ::testing::Test {
protected:
    // Leaving early with `skip` filled is how a missing server or ICU reaches the tests: SetUp
    // then skips each one.
    static void SetUpTestSuite() {
        server = new PostgresServer;
        skip = server->start();
        if (!skip.isEmpty()) return;
        platform::db::OdbcDriverForTests driver{
            [](const platform::db::ServerLogin& l) {
                return QStringLiteral("Driver={PostgreSQL Unicode};Servername=%1;Port=%2;Database=%3;UID=%4;"
                                      "Protocol=7.4-1;BoolsAsChar=0")
                    .arg(l.host)
                    .arg(l.port)
                    .arg(l.database, l.user);
            },
            true, true, 5};
        driver.onStatement = guardStatement;
        // Turns "select top 1 a from t order by b" into "select a from t order by b limit 1". The
        // count is a literal, so the order of the ? parameters is unchanged. Other statements pass
        // as they are and leave `sentTop` alone.
        driver.rewrite = [](const QString& sql) {
            static const QRegularExpression top(QStringLiteral("^\\s*select\\s+top\\s+(\\d+)\\s+(.*)$"),
                                                QRegularExpression::CaseInsensitiveOption |
                                                    QRegularExpression::DotMatchesEverythingOption);
            const auto m = top.match(sql);
            if (!m.hasMatch()) return sql;
            return sentTop = QStringLiteral("select ") + m.captured(2) + QStringLiteral(" limit ") + m.captured(1);
        };
        platform::db::setOdbcDriverForTests(driver);
        platform::db::Connection c;
        c.open(connectionString());
        Recordset icu;
        icu.open("select count(*) as n from pg_collation where collname = 'und-x-icu'", c);
        if (icu.value("n").toInt() == 0) {
            skip = "PostgreSQL is built without ICU";
            return;
        }
        // Level 2 ignores letter case but still tells accents apart. Without deterministic = false
        // PostgreSQL would break ties by bytes, and 'PAK01' = 'pak01' would be false.
        c.execute("CREATE COLLATION ci (provider = icu, locale = 'und-u-ks-level2', deterministic = false)");
        for (const Collation& k : kCollations)
            for (const QString& s : QString::fromUtf8(kBackOffice).arg(k.schema, k.name).split(u';'))
                if (!s.trimmed().isEmpty()) c.execute(s);
    }
    static void TearDownTestSuite() {
        platform::db::setOdbcDriverForTests(std::nullopt);
        delete std::exchange(server, nullptr);
    }
    static QString connectionString() { return server->connectionString(QStringLiteral("lookups-pw")); }
    void SetUp() override {
        // GTEST_SKIP returns from here, so no connection is opened, but TearDown still runs.
        if (!skip.isEmpty()) GTEST_SKIP() << skip.toStdString();
        sqliteForms().clear();
        MainConnection().open(connectionString());
    }
    void TearDown() override { expectNoSqliteForms(); }
    // Unqualified table names in the program's statements resolve through search_path, so this one
    // setting moves every look-up on MainConnection to another collation's tables. It lasts until
    // the next call.
    static void use(const Collation& k) { MainConnection().execute(QString("set search_path to ") + k.schema); }
    // The check on the back office of each collation that has LIKE.
    static void onEachCollationWithLike(const std::function<void()>& check) {
        for (const Collation& k : kCollations) {
            if (k.ignoresCase) continue;
            SCOPED_TRACE(k.schema);
            use(k);
            check();
        }
    }

    static PostgresServer* server;
    static QString skip;
    static QString sentTop;  // the last "select top" statement, as the server was given it
    ProgramFolder folder;
    ScriptedDialogs dialogs;
};

PostgresServer* ServerLookups::server = nullptr;
QString ServerLookups::skip;
QString ServerLookups::sentTop;

// Under each collation, every stored code that begins with a start (as the
// collation compares) lies in the start's range.
TEST_F(ServerLookups, TheRangeHoldsEveryCodeOfItsStartUnderEachCollation) {
    for (const Collation& k : kCollations) {
        SCOPED_TRACE(k.schema);
        use(k);
        for (const char* start : {"482000000009", "48200000000", "PAK0", "pak0", "12[3]", "12%3_", "28000000009",
                                  "2800000000099"}) {
            SCOPED_TRACE(start);
            const auto range = core::AnyCollationRange(QString::fromUtf8(start));
            ASSERT_TRUE(range);
            // The parameters follow the ? marks: the length for left(), then the start itself,
            // then in the second query the two ends of the range.
            const QVariantList params{int(QString::fromUtf8(start).size()), QString::fromUtf8(start)};
            Recordset all = core::OpenForward(
                "select count(*) as n from (select tovar_bar_code as v from tovar_code union all "
                "select card_number from point) t where left(v, ?) = ?",
                MainConnection(), params);
            // Counts codes that begin with the start yet fall below `from` or at or above `to`.
            // One such code would be lost by a look-up that narrows by the range first.
            Recordset outside = core::OpenForward(
                "select count(*) as n from (select tovar_bar_code as v from tovar_code union all "
                "select card_number from point) t where left(v, ?) = ? and not (v >= ? and v < ?)",
                MainConnection(), params + QVariantList{range->from, range->to});
            // Keeps the zero below from passing on an empty set. Only "pak0" may match nothing,
            // and only where case counts, since the stored codes are PAK01 and PAK09.
            if (k.ignoresCase || start[0] != 'p') EXPECT_GT(all.value("n").toInt(), 0);
            EXPECT_EQ(outside.value("n").toInt(), 0);
        }
    }
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// The last character typed need not match: "4820000000091" is cut to "482000000009" and finds the
// stored 4820000000099. The rest must match literally; were the underscore of "12_3]5" a wildcard,
// it would find row 4, 12[3]5.
TEST_F(ServerLookups, BarcodesEndingInNineWithWildcardsAndBracketsTypedAsLiterals) {
    onEachCollationWithLike([&] {
        struct {
            const char* code;
            int row;  // 0: none
        } cases[] = {
            {"4820000000091", 1},  // the stem "482000000009": never found with "48200000000:" as its end
            {"4820000000099", 1},
            {"4820000000081", 0},
            {"PAK05", 2},           // of PAK01 and PAK09 the lowest number
            {"PAK09", 3},           // the one stored as typed first
            {"pak01", 0},           // these collations count letter case
            {"12[3]0", 4},
            {"12_3]5", 0},
            {"12%3_0", 5},
            {"12x3y5", 0},
            {"48200000000:0", 6},
        };
        for (const auto& c : cases) {
            // Emptied so that the next check proves this very call sent a "select top", not an
            // earlier case.
            sentTop.clear();
            Recordset rs = cashier::FindBarcodeRow(c.code);
            EXPECT_TRUE(sentTop.startsWith("select tovar_code_number")) << sentTop.toStdString();
            ASSERT_TRUE(rs.isOpen()) << c.code;
            EXPECT_EQ(rs.eof() ? 0 : rs.value("tovar_code_number").toInt(), c.row) << c.code;
        }
        // The name look-up takes the whole code: "4820000000091" gives no name here, though
        // FindBarcodeRow finds row 1 for it.
        EXPECT_EQ(core::GetTovarNameByBarcode("4820000000099"), "Молоко");
        EXPECT_EQ(core::GetTovarNameByBarcode("4820000000091"), "");
        EXPECT_EQ(core::GetTovarNameByBarcode("12[3]5"), "Скобки");
        EXPECT_EQ(core::GetTovarNameByBarcode("pak01"), "");
    });
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Cards also match on all but the last character. As a wildcard, the percent sign in
// "2800000000%91" would reach client 10. Client 16's card shares the stem 280000000009 but is two
// characters too long, so the first case must give 10.
TEST_F(ServerLookups, CardsEndingInNineWithWildcardsAndBrackets) {
    onEachCollationWithLike([&] {
        struct {
            const char* card;
            // 0 when no card matches; `active` is then false too, the same answer as for client
            // 13, who is found but has card_activated 0.
            int client;
            bool active;
        } cases[] = {
            {"2800000000091", 10, true},
            {"28000000009%1", 12, true},
            {"28000000009_1", 13, false},
            {"28000000009[1", 14, true},
            {"2800000000%91", 0, false},
            {"28000000009x1", 0, false},
            {"28ab000000091", 0, false},  // these collations count letter case
            {"28AB000000091", 15, true},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(core::GetClientNumberByCard(c.card), c.client) << c.card;
            EXPECT_EQ(core::CardStatus(c.card), c.active) << c.card;
        }
    });
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Only whole-code equality is tried here, as this collation has no LIKE. "pak0" finds nothing
// because ignoring case does not make a start equal to a full code.
TEST_F(ServerLookups, ACollationThatIgnoresLetterCaseDecidesTheExactBarcode) {
    use(kCollations[2]);
    for (const char* code : {"PAK01", "pak01", "Pak01"}) EXPECT_EQ(core::GetTovarNameByBarcode(code), "Пакет") << code;
    EXPECT_EQ(core::GetTovarNameByBarcode("pak09"), "Пакет большой");
    EXPECT_EQ(core::GetTovarNameByBarcode("pak0"), "");
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// The range is the index's condition under the linguistic collation too.
TEST_F(ServerLookups, TheLookUpIsAnIndexSearch) {
    use(kCollations[1]);
    // On a table of six rows the planner would prefer to read it whole; with that discouraged, the
    // plan shows whether the condition can use the index at all.
    MainConnection().execute("set enable_seqscan = off");
    // Run only for the statement it leaves in `sentTop`; the row is not needed.
    cashier::FindBarcodeRow("4820000000091");
    const QString sql = sentTop;
    QVariantList params;
    // Rebuilds the parameters in the statement's order: RangeCondition appends the ends of the
    // range, then come the pattern for the stem plus one character and the code as typed.
    ASSERT_FALSE(core::RangeCondition(MainConnection(), "tovar_bar_code", "482000000009", params).isEmpty());
    params << QStringLiteral("482000000009_") << QStringLiteral("4820000000091");
    Recordset plan = core::OpenForward("explain " + sql, MainConnection(), params);
    QString text;
    // EXPLAIN returns one row per line of the plan.
    for (; plan.isOpen() && !plan.eof(); plan.moveNext()) text += plan.value("QUERY PLAN").toString() + '\n';
    sqliteForms().removeIf([](const QString& f) { return f.contains("in: explain "); });  // the test's own, in PostgreSQL's spelling
    EXPECT_TRUE(text.contains("Index Scan using tovar_code_bar_code") || text.contains("Bitmap Index Scan on tovar_code_bar_code"))
        << sql.toStdString() << "\n" << text.toStdString();
    // Both ends must stand in the index condition, not in a filter applied afterwards. The upper
    // end drops the final 9 and raises the digit before it: 482000000009 gives 48200000001.
    static const QRegularExpression cond(QStringLiteral("Index Cond: .*>= '482000000009'.*< '48200000001'"));
    EXPECT_TRUE(cond.match(text).hasMatch()) << text.toStdString();
}

}  // namespace
