// The program's statements run for real through the server path (Qt's ODBC
// driver, unixODBC) against a PostgreSQL server the suite starts itself: the
// back office's look-ups, and the working database's writes (the posting,
// the cash movements, the Z report, the settings, the points served). The
// only stand-ins are getdate(), ntext and a whole number assigned to a
// yes/no column, as SQL Server's bit takes it. Every statement the link is
// given is checked for SQLite's own forms, which an SQL Server refuses.
#include "cashdesk/cashdesks.h"
#include "cashdesk/sales.h"
#include "cashdesk/shiftreports.h"
#include "cashier/posting.h"
#include "config/pointsserved.h"
#include "config/settingseditor.h"
#include "core/frontstate.h"
#include "core/lookups.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "core/upgrade.h"
#include "core/settings.h"
#include "core/users.h"
#include "fixtures/program_folder.h"
#include "platform/db/odbc.h"
#include "platform/db/reader.h"
#include "platform/db/transaction.h"
#include "platform/fiscal/emulator.h"
#include "platform/report/report.h"
#include "platform/text/numfmt.h"
#include "postgres_server.h"
#include "sqlite_forms.h"
#include "support/scripted_dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace testsupport;
using core::MainConnection;
using platform::Error;
using platform::db::Connection;
using platform::db::Recordset;
namespace errnum = platform::errnum;
namespace FieldType = platform::db::FieldType;

namespace {

// The back office as the tests expect it. It is loaded once for the whole suite, so a test that
// changes these rows or adds a table has to put things back. The statements are cut at each
// semicolon, so no text or function body in here may hold one.
const char* const kBackOffice = R"(
CREATE DOMAIN ntext AS text;
CREATE FUNCTION getdate() RETURNS timestamp LANGUAGE sql AS 'select localtimestamp(0)';
CREATE TABLE "user" (user_number integer PRIMARY KEY, user_name varchar(50), user_passwd varchar(255),
    cash_report_access smallint, admin smallint, negative_rests smallint);
CREATE TABLE user_rights (user_number integer, point_number integer, "00edit" smallint, "00approve" smallint,
    "07edit" smallint, "07approve" smallint, "04edit" smallint, "04approve" smallint);
CREATE TABLE point (point_number integer PRIMARY KEY, name_point varchar(255), closed smallint, post integer,
    address ntext, saldo double precision, card_number varchar(50), card_activated smallint,
    discount_card_percent double precision);
CREATE TABLE articl (articl_number integer PRIMARY KEY, articl_name varchar(255), closed smallint, act_pass smallint);
CREATE TABLE izmer (izmer_number integer PRIMARY KEY, izmer_name varchar(50));
CREATE TABLE tovar (tovar_number integer PRIMARY KEY, tovar_name varchar(255), izmer_number integer,
    kat_number integer);
CREATE TABLE tovar_code (tovar_code_number integer PRIMARY KEY, tovar_bar_code varchar(50), tovar_number integer);
CREATE TABLE reestr (reestr_number integer PRIMARY KEY, point_number integer, tovar_number integer,
    kol double precision, cena_rozn double precision);
CREATE TABLE point_access (point_number integer PRIMARY KEY, fiscal_print boolean, rest_kassa double precision,
    rest_kassa_fiscal double precision, cashier integer);
INSERT INTO point_access VALUES (1, true, 10.5, 0, 0), (2, false, 0, 0, NULL);
CREATE TABLE keyboard (keyboard_number serial PRIMARY KEY, keycode integer, barcode varchar(13), keydescribe varchar(5));
INSERT INTO point VALUES (1, 'Торговый зал', 0, 0, 'ул. Садовая, 1', 0, NULL, 0, 0);
INSERT INTO point VALUES (2, 'Кафе «Колосок»', 0, 0, NULL, 0, NULL, 0, 0);
INSERT INTO point VALUES (10, 'Покупатель Иванов', 0, 1, NULL, 0, '2800000000011', -1, 0.05);
INSERT INTO point VALUES (11, 'Покупатель 50%', 0, 1, NULL, 0, '28000000000%5', -1, 0.5);
INSERT INTO point VALUES (12, 'Длинная карта', 0, 1, NULL, 0, '2800000000035999', 0, 0.1);
INSERT INTO articl VALUES (1, 'Розничная продажа', 0, 0);
INSERT INTO izmer VALUES (1, 'шт'), (2, 'кг');
INSERT INTO tovar VALUES (1, 'Молоко «Селянське» 2,5%', 1, 1), (2, 'Сыр твёрдый', 2, 1);
INSERT INTO tovar_code VALUES (1, '4820000000019', 1), (2, '2500002000000', 2);
INSERT INTO reestr VALUES (1, 1, 1, 12, 32.5), (2, 2, 1, -3, 33.75), (3, 1, 2, 1.255, 310.4);
INSERT INTO user_rights VALUES (1, 1, 1, 1, 1, 1, 1, 1), (1, 2, 1, 1, 1, 1, 1, 1), (2, 1, 1, 1, 1, 0, 1, 1)
)";

// The working database as a server holds it; its one settings row has no key.
const char* const kWorking = R"(
UPDATE pg_cast SET castcontext = 'a' WHERE castsource = 'integer'::regtype AND casttarget = 'boolean'::regtype;
CREATE TABLE settings (program_type boolean, path_to_database text, point2_number integer, articl_number integer,
    path_to_output varchar(255), path_to_fiscal_printer varchar(255), name_my_firm varchar(255),
    my_address varchar(255), print_slips boolean, slip_width integer, margin_left integer, fp_enable boolean,
    fp_type integer, fp_com integer, allow_delete boolean, allow_minus boolean, conf_delete boolean,
    next_doc_number integer, smen_begin boolean);
CREATE TABLE point_access (point_number integer PRIMARY KEY, fiscal_print boolean, rest_kassa double precision,
    rest_kassa_fiscal double precision, cashier integer);
CREATE TABLE nakl (nakl_number serial PRIMARY KEY, point1_number integer, point2_number integer, date_utv date,
    date_nakl date, articl_number integer, user_number integer, sum_rozn double precision,
    fiscal_document boolean DEFAULT false);
CREATE TABLE list (list_number serial PRIMARY KEY, tovar_bar_code varchar(50), tovar_name varchar(255),
    izmer_name varchar(50), kol double precision, cena_rozn double precision, reestr_number integer,
    tovar_code_number integer, point_number integer);
CREATE TABLE nakl_arh (nakl_number serial PRIMARY KEY, nakl_number_master integer, point1_number integer,
    point2_number integer, date_utv date, date_nakl date, nakl_time time, osn varchar(255), articl_number integer,
    sum_rozn double precision, user_number integer, fiscal_document boolean, nakl_type smallint,
    discount_percent double precision);
CREATE TABLE list_arh (list_number serial PRIMARY KEY, nakl_number integer, tovar_bar_code varchar(50),
    tovar_name varchar(255), izmer_name varchar(50), kol double precision, cena_rozn double precision,
    reestr_number integer, tovar_code_number integer, point_number integer);
CREATE TABLE nakl_report (point1_number integer, fiscal_document boolean, nakl_type smallint, articl_number integer,
    user_number integer, date_utv timestamp, sum_rozn double precision);
CREATE TABLE z_arh (point1_number integer, fiscal_document boolean, nakl_type smallint, date_utv date,
    sum_rozn double precision, user_number integer);
CREATE VIEW zQuery AS SELECT g.point1_number, g.fiscal_document, g.nakl_type, g.user_number,
    f.date_utv AS "First-date_utv", g.total AS "Sum-sum_rozn"
    FROM (SELECT point1_number, fiscal_document, nakl_type, user_number, min(nakl_number) AS first_number,
          sum(sum_rozn) AS total FROM nakl_arh GROUP BY point1_number, fiscal_document, nakl_type, user_number) g
    JOIN nakl_arh f ON f.nakl_number = g.first_number
    ORDER BY g.point1_number, g.fiscal_document DESC, g.nakl_type, g.user_number;
CREATE VIEW ShopSlip_Query AS SELECT list.tovar_name, list.kol, list.cena_rozn AS c_rozn, nakl.nakl_number,
    nakl.user_number FROM list CROSS JOIN nakl
)";

// Each test starts from the shipped rows: the shift open, nothing posted.
const char* const kWorkingRows = R"(
DELETE FROM settings; DELETE FROM point_access; DELETE FROM nakl; DELETE FROM list; DELETE FROM nakl_arh;
DELETE FROM list_arh; DELETE FROM nakl_report; DELETE FROM z_arh;
INSERT INTO settings VALUES (false, 'Data Source=db_gate.mdb', 10, 1, '', '',
    'Магазин «Колосок»', 'г. Киев', false, 2, 0, true, 1, 3, true, true, false, 40, true);
INSERT INTO point_access VALUES (1, true, 0, 0, 0), (2, false, 0, 0, 0);
INSERT INTO nakl (point1_number, point2_number, date_utv, date_nakl, articl_number, user_number, sum_rozn)
    VALUES (0, 10, '2024-03-15', '2024-03-15', 1, 1, 0)
)";

// Holds a semicolon and a double quote, which both the program's connection string and the ODBC
// one must quote properly. The server trusts any login, so what is tested is that the string
// survives, and that the word "secret" turns up in no error text.
const QString kPassword = QStringLiteral("Pg;secret\"1");

// The second list holds near misses. The concatenation and limit in the osn text stand inside
// quotes, which are removed before the search; date_utv has no bracket after "date", and in
// getdate() no word begins at "date".
TEST(ServerGuard, FindsSQLitesOwnForms) {
    const char* found[] = {
        "select * from t limit 1", "update settings set a=1 where rowid=(select rowid from settings)",
        "select IFNULL(a, 0) from t", "PRAGMA journal_mode", "select a || b from t", "BEGIN IMMEDIATE",
        "select * from t where a = ? collate unocase", "select datetime('now','localtime')",
        "select date(date_utv) from t", "select strftime('%Y', d) from t",
    };
    for (const char* sql : found) EXPECT_FALSE(sqliteForm(sql).isEmpty()) << sql;
    const char* clean[] = {
        "select top 1 * from t", "select coalesce(a, 0) as date_utv, nakl_time from t where osn='a || b limit 1'",
        "update settings set next_doc_number=coalesce(next_doc_number,0)+1", "select getdate() as my_date",
    };
    for (const char* sql : clean) EXPECT_EQ(sqliteForm(sql), "") << sql;
}

// One server and its two databases serve all the tests of the suite. SetUp() opens the back office
// as MainConnection for each test; the working database is opened and refilled just by the tests
// that call openWorking().
class ServerDb : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QElapsedTimer t;
        t.start();
        server = new PostgresServer;
        // A failure to start is kept as a text instead of failing here, and SetUp() then skips
        // each test with that reason. The return below leaves the ODBC driver setting untouched.
        skip = server->start();
        if (!skip.isEmpty()) return;
        // Has to come before the first open(), since it decides the ODBC string that connections
        // are made with. The 1 is the statement timeout in seconds that the pg_sleep test counts
        // on, and guardStatement collects the statements for the check in TearDown().
        platform::db::setOdbcDriverForTests(platform::db::OdbcDriverForTests{
            [](const platform::db::ServerLogin& l) {
                // A failed statement leaves the transaction to the caller, whose
                // savepoints the driver's own per-statement ones would release.
                return QStringLiteral("Driver={PostgreSQL Unicode};Servername=%1;Port=%2;Database=%3;UID=%4;PWD=%5;"
                                      "Protocol=7.4-1;BoolsAsChar=0")
                    .arg(l.host)
                    .arg(l.port)
                    .arg(l.database, l.user, platform::db::odbcValue(l.password));
            },
            true, true, 1, {}, guardStatement});
        Connection c;
        c.open(connectionString());
        runScript(c, kBackOffice);
        // PostgreSQL refuses to create a database inside a transaction, so this must run on its
        // own, and before the connection to "shop" is opened.
        c.execute("create database shop");
        Connection w;
        w.open(connectionString("shop"));
        // The first statement of this script lets PostgreSQL assign a whole number to a boolean
        // column. Casts are kept per database, so this holds in "shop" and not in the back office,
        // where booleans stay strict.
        runScript(w, kWorking);
        // Users with Cyrillic names and passwords, bound as parameters.
        const QVariantList users[] = {
            {1, "фылк", "ver2" + core::MD5Hash("фылк"), 1, 1, 1},
            {2, "Петрова", core::OldHash("2024"), 1, 0, 0},
            {3, "контролер", "ver2" + core::MD5Hash("5555"), 1, 0, 0},
        };
        for (const QVariantList& u : users) c.execute("insert into [user] values (?, ?, ?, ?, ?, ?)", u);
        std::printf("PostgreSQL started and loaded in %lld ms\n", static_cast<long long>(t.elapsed()));
    }
    static void TearDownTestSuite() {
        platform::db::setOdbcDriverForTests(std::nullopt);
        // The destructor stops the server and removes its folder. The object exists even when
        // start() failed, so a half-made folder goes too.
        delete server;
        server = nullptr;
    }
    // Sends the statements one by one. The cut is made at each semicolon, quoted or not, and
    // pieces of white space alone, such as the one after a last semicolon, are dropped.
    static void runScript(Connection& c, const char* script) {
        for (const QString& s : QString::fromUtf8(script).split(u';', Qt::SkipEmptyParts))
            if (!s.trimmed().isEmpty()) c.execute(s);
    }
    static QString connectionString(const QString& database = QStringLiteral("postgres")) {
        // The socket folder stands where a host name would; the port is the socket's.
        return QStringLiteral("Provider=SQLOLEDB.1;Persist Security Info=False;User ID=tester;Password=\"%1\";"
                              "Initial Catalog=%3;Data Source=%2,5432;Connect Timeout=5")
            .arg(QString(kPassword).replace("\"", "\"\""), server->socketFolder(), database);
    }
    void SetUp() override {
        if (!skip.isEmpty()) GTEST_SKIP() << skip.toStdString();
        // Drops what the suite's own loading or an earlier test left in the list, so that
        // TearDown() judges this test alone.
        sqliteForms().clear();
        MainConnection().open(connectionString());
    }
    void TearDown() override { expectNoSqliteForms(); }
    // The working database on the server, as shipped.
    void openWorking() {
        core::LocalConnection().open(connectionString("shop"));
        // Deletes and inserts the rows again, but the serial keys go on counting from the tests
        // before. Tests therefore sort by such keys and do not compare their values.
        runScript(core::LocalConnection(), kWorkingRows);
    }
    // Gives a result as one text per row for easy comparison: fields joined with "|", a Null
    // written as NULL. A check of 65 on point 1 reads "1|65|...", as a whole double prints without
    // decimals. Reads through LocalConnection, so openWorking() comes first.
    QStringList rows(const QString& sql) {
        Recordset rs = core::OpenStatic(sql, core::LocalConnection());
        QStringList out;
        for (; !rs.eof(); rs.moveNext()) {
            QStringList fields;
            for (int i = 0; i < rs.fieldCount(); ++i)
                fields << (rs.value(i).isNull() ? QStringLiteral("NULL") : rs.value(i).toString());
            out << fields.join(u'|');
        }
        return out;
    }

    static PostgresServer* server;
    static QString skip;
    ProgramFolder folder;
    ScriptedDialogs dialogs;
};

PostgresServer* ServerDb::server = nullptr;
QString ServerDb::skip;

TEST_F(ServerDb, BackOfficeLookUpsWithBoundCyrillicParameters) {
    EXPECT_EQ(core::GetNameOfPoint(2), "Кафе «Колосок»");
    // An unknown key gives an empty text, not an error or a message; the bar code below, one digit
    // off, does the same.
    EXPECT_EQ(core::GetNameOfPoint(99), "");
    EXPECT_EQ(core::GetArticlName(1), "Розничная продажа");
    EXPECT_EQ(core::GetUserName(1), "фылк");
    EXPECT_EQ(core::GetTovarName(1), "Молоко «Селянське» 2,5%");
    EXPECT_EQ(core::GetTovarNameByBarcode("4820000000019"), "Молоко «Селянське» 2,5%");
    EXPECT_EQ(core::GetTovarNameByBarcode("4820000000018"), "");

    Recordset rs = core::OpenForward("select point_number, address from point where name_point=?", MainConnection(),
                                     {QStringLiteral("Кафе «Колосок»")});
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.value("point_number"), QVariant(2));
    EXPECT_TRUE(rs.value("address").isNull());
    Recordset a = core::OpenForward("select address from point where point_number=1", MainConnection());
    EXPECT_EQ(a.value("address").toString(), "ул. Садовая, 1");
    // The column is declared with the ntext domain over text, and must still be reported as a long
    // Unicode text as SQL Server's own type would be.
    EXPECT_EQ(a.fieldInfo("address").type, FieldType::LongVarWChar);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// The seeded cards are chosen for LIKE: card 11 has a percent sign within its code, and card 12 is
// longer than the code asked for. Number 0 stands for no client found.
TEST_F(ServerDb, CardsMatchWithLikeAndItsEscape) {
    EXPECT_EQ(core::GetClientNumberByCard("2800000000011"), 10);
    EXPECT_TRUE(core::CardStatus("2800000000011"));
    // A "%" typed in a code matches only itself.
    EXPECT_EQ(core::GetClientNumberByCard("28000000000%5"), 11);
    // The same characters with the percent sign one place earlier. Taken as a wildcard it could
    // match a stored card; taken literally it matches none.
    EXPECT_EQ(core::GetClientNumberByCard("2800000000%05"), 0);
    // "_" is one more character, "%" any run of them.
    EXPECT_EQ(core::GetClientNumberByCard("2800000000035"), 0);
    EXPECT_EQ(core::GetClientNumberByCard("2800000000099"), 0);
    EXPECT_FALSE(core::CardStatus("2800000000035"));  // found, not activated
    EXPECT_DOUBLE_EQ(core::GetDiscountPercent(10), 0.05);
    // Client 12 has 0.1 stored, but its card_activated is 0, and the expected discount is none.
    // Client 10 has an activated card and gets the stored 0.05.
    EXPECT_DOUBLE_EQ(core::GetDiscountPercent(12), 0.0);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(ServerDb, UsersAndRights) {
    // The name is found whatever its case, here typed in capitals. The password is not: two lines
    // below, the right name with the password in capitals gives 0.
    EXPECT_EQ(core::GetUserNumberFromLogPwd("ФЫЛК", "фылк"), 1);
    EXPECT_EQ(core::GetUserNumberFromLogPwd("петрова", "2024"), 2);
    EXPECT_EQ(core::GetUserNumberFromLogPwd("фылк", "ФЫЛК"), 0);
    EXPECT_TRUE(core::GetUserRightOnPoint(1, 2));
    // User 2 has a row for point 1 with 07approve at 0 and the other rights at 1, so a single
    // missing right refuses the point. User 3 is refused for having no row at all.
    EXPECT_FALSE(core::GetUserRightOnPoint(2, 1));  // one right short
    EXPECT_FALSE(core::GetUserRightOnPoint(3, 1));
    EXPECT_TRUE(core::GetAllowKassa(3));
    // An administrator gives 1, another known user 2, and an unknown number 0.
    EXPECT_EQ(core::GetUserStatus(1), 1);
    EXPECT_EQ(core::GetUserStatus(2), 2);
    EXPECT_EQ(core::GetUserStatus(7), 0);
    EXPECT_EQ(core::UsersCount(), 3);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Bar code 4820000000019 leads to goods 1, which has two batches: 12 at 32.5 on point 1 and -3 at
// 33.75 on point 2. The numbers must arrive as numbers and not as texts, a negative quantity
// included.
TEST_F(ServerDb, StockBatchesComeBackTyped) {
    Recordset rs = core::OpenForward(
        "select reestr.reestr_number, reestr.point_number, reestr.kol, reestr.cena_rozn, tovar.tovar_name "
        "from reestr inner join tovar_code on reestr.tovar_number=tovar_code.tovar_number "
        "inner join tovar on tovar.tovar_number=reestr.tovar_number where tovar_code.tovar_bar_code=? "
        "order by reestr.reestr_number",
        MainConnection(), {QStringLiteral("4820000000019")});
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.value("reestr_number").typeId(), QMetaType::Int);
    EXPECT_EQ(rs.fieldInfo("kol").type, FieldType::Double);
    EXPECT_DOUBLE_EQ(rs.value("kol").toDouble(), 12);
    EXPECT_DOUBLE_EQ(rs.value("cena_rozn").toDouble(), 32.5);
    rs.moveNext();
    EXPECT_DOUBLE_EQ(rs.value("kol").toDouble(), -3);
    EXPECT_EQ(rs.value("point_number"), QVariant(2));
    // The match below is the second row, so the search has to move on from the first.
    rs.moveFirst();
    EXPECT_TRUE(rs.find("cena_rozn = 33.75"));  // the snapshot's own search runs on these values too

    // A Reader stands before the first row until next() is called, so the loop counts all three
    // batches: 12 - 3 + 1.255 = 10.255.
    platform::db::Reader r;
    r.open("select kol from reestr order by reestr_number", MainConnection());
    double total = 0;
    int n = 0;
    while (r.next()) {
        total += r.value("kol").toDouble();
        ++n;
    }
    EXPECT_EQ(n, 3);
    EXPECT_DOUBLE_EQ(total, 12 - 3 + 1.255);
}

TEST_F(ServerDb, ATransactionCommitsWholeOrRollsBackWhole) {
    Connection& c = MainConnection();
    // A second session sees just what has been committed, so reading through it tells a commit
    // from a change that is still pending.
    Connection other;
    other.open(connectionString());
    // Asks for the fields as KeyDescribe and Barcode while the columns are in small letters, so
    // the look-up by name must ignore case.
    auto keys = [&] {
        Recordset k;
        k.open("select * from keyboard order by keyboard_number", other);
        QStringList s;
        for (; !k.eof(); k.moveNext()) s << k.value("KeyDescribe").toString() + "=" + k.value("Barcode").toString();
        return s.join(' ');
    };
    c.execute("delete from keyboard");
    {
        platform::db::Transaction tx(c);
        Recordset rs;
        // No row has the number 0, as the serial starts at 1; this opens an empty recordset that
        // knows the columns, ready for addNew().
        rs.open("select * from keyboard where keyboard_number=0", c);
        rs.addNew();
        rs.setValue("Keycode", 81);
        rs.setValue("KeyDescribe", "Й");
        rs.setValue("Barcode", "4820000000019");
        rs.update();
        EXPECT_GT(rs.value("Keyboard_number").toInt(), 0);  // the generated key read back
        {
            // A transaction inside another is a savepoint. Leaving the block without commit()
            // undoes the second key alone, and the first is still there for the outer commit.
            platform::db::Transaction inner(c);
            c.execute("insert into keyboard (keycode, keydescribe) values (?, ?)", {87, QStringLiteral("Ц")});
        }  // the savepoint rolled back
        EXPECT_EQ(keys(), "");  // nothing seen before the commit
        tx.commit();
    }
    EXPECT_EQ(keys(), "Й=4820000000019");
    {
        // Both the changed row and the inserted one must vanish when tx ends without commit(), so
        // the other session goes on seeing the first key with its old bar code.
        platform::db::Transaction tx(c);
        Recordset rs;
        rs.open("select * from keyboard", c);
        rs.setValue("Barcode", "0000000000000");
        rs.setValue("Keycode", QVariant());  // a Null bound to a whole-number column
        rs.update();
        EXPECT_TRUE(rs.value("Keycode").isNull());
        c.execute("insert into keyboard (keycode, keydescribe) values (?, ?)", {69, QStringLiteral("У")});
    }  // never committed
    EXPECT_EQ(keys(), "Й=4820000000019");
    Recordset rs;
    rs.open("select * from keyboard", c);
    // No transaction is open here, so the other session sees the deletion at once.
    rs.deleteCurrent();
    EXPECT_EQ(keys(), "");
}

TEST_F(ServerDb, TheUpgradeOfAServerWorkingDatabaseAddsNoColumn) {
    // Opens the back office database as the working one, because it has no settings table yet. The
    // narrow table made next lacks nearly all the settings columns, so an upgrade that added them
    // would show in fieldNames().
    core::LocalConnection().open(connectionString());
    core::LocalConnection().execute("create table settings (name_my_firm varchar(50))");
    EXPECT_TRUE(core::base_updater());
    Recordset rs;
    rs.open("select * from settings", core::LocalConnection());
    EXPECT_EQ(rs.fieldNames(), QStringList{"name_my_firm"});
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // The database is shared by the suite, so the table must go again. The checks above are
    // EXPECTs, which let the test reach this line even when one fails.
    core::LocalConnection().execute("drop table settings");
}

TEST_F(ServerDb, YesNoColumnsReadAndWriteAsBooleans) {
    Recordset rs = core::OpenStatic("select * from point_access order by point_number", MainConnection());
    EXPECT_EQ(rs.fieldInfo("fiscal_print").type, FieldType::Boolean);
    EXPECT_EQ(rs.value("fiscal_print"), QVariant(true));
    // Changes point 1 from true and 10.5 to false and 12.25. With point 2 already false, the query
    // below finds both rows, and the first of them carries the new 12.25.
    rs.setValue("fiscal_print", false);
    rs.setValue("rest_kassa", 12.25);
    rs.update();
    rs.moveNext();
    EXPECT_EQ(rs.value("fiscal_print"), QVariant(false));
    EXPECT_TRUE(rs.value("cashier").isNull());
    Recordset back = core::OpenStatic("SELECT * FROM Point_Access WHERE fiscal_print=? ORDER BY point_number",
                                      MainConnection(), {false});
    ASSERT_EQ(back.recordCount(), 2);
    EXPECT_DOUBLE_EQ(back.value("rest_kassa").toDouble(), 12.25);
    // Puts back the seeded values of point 1 for the other tests.
    MainConnection().execute("update point_access set fiscal_print=?, rest_kassa=? where point_number=1", {true, 10.5});
}

TEST_F(ServerDb, TheServerClockComesFromGetdate) {
    const QDateTime t = core::GetServerDateTime();
    EXPECT_LT(std::abs(t.secsTo(QDateTime::currentDateTime())), 60);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Each faulty statement goes two ways: through execute(), which must throw with the provider's
// number, and through OpenStatic(), which must return a closed recordset without a message. The
// third one fails because point 1 is already seeded.
TEST_F(ServerDb, StatementErrorsKeepTheProvidersNumbersAndNoPassword) {
    struct Case {
        const char* sql;
        long number;
    } cases[] = {
        {"select * fro point", errnum::DB_E_ERRORSINCOMMAND},
        {"select * from no_such_table", errnum::DB_E_NOTABLE},
        {"insert into point (point_number) values (1)", errnum::DB_E_INTEGRITY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            MainConnection().execute(c.sql);
            ADD_FAILURE();
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), c.number) << e.description().toStdString();
            // The connection keeps the number as well, for callers that look there rather than at
            // the exception.
            EXPECT_EQ(MainConnection().firstErrorNumber(), c.number);
            EXPECT_FALSE(e.description().contains("secret"));
        }
        // A read that fails so is silent, and no reconnect is offered.
        EXPECT_FALSE(core::OpenStatic(c.sql, MainConnection()).isOpen());
    }
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // A faulty statement must not pass for a lost connection, which would close this one or ask
    // the user to reconnect.
    EXPECT_TRUE(MainConnection().isOpen());
}

// The counterpart of the faulty statements above: a timeout has to arrive as E_FAIL, the number of
// a failed connection, and not as one of the statement errors.
TEST_F(ServerDb, AStatementThatNeverEndsFailsAtItsTimeoutAsALostConnection) {
    QElapsedTimer t;
    t.start();
    try {
        MainConnection().execute("select pg_sleep(20)");
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), errnum::E_FAIL) << e.description().toStdString();
    }
    EXPECT_LT(t.elapsed(), 5000);  // the test driver's 1 s, not the 20 s asked for
}

TEST_F(ServerDb, ALostConnectionAsksAndReconnects) {
    // The server drops every other session, as a restarted server would.
    Connection admin;
    admin.open(connectionString());
    // The answers must be lined up before the read, since the question and the connection window
    // come up inside OpenStatic(), before it returns.
    dialogs.expect(Message{"Соединение с базой данных утеряно. Попытаться восстановить соединение?",
                           "Соединение прервано", Buttons::YesNo, Icon::Question},
                   Answer::Yes);
    dialogs.expectModal([](QObject& w) {
        EXPECT_EQ(w.objectName(), "frmConnection");
        return 1;
    });
    Recordset gone;
    // Ends the other sessions of this database, MainConnection's among them. Its own session is
    // left out by pg_backend_pid(), which is why a separate connection sends it.
    gone.open("select pg_terminate_backend(pid) as n from pg_stat_activity "
              "where pid <> pg_backend_pid() and datname = current_database()",
              admin);
    // The first use after the loss: the read fails, the question is answered with Yes, the window
    // reconnects, and the same call must still return its row.
    Recordset rs = core::OpenStatic("select name_point from point where point_number=1", MainConnection());
    ASSERT_TRUE(rs.isOpen());
    EXPECT_EQ(rs.value("name_point").toString(), "Торговый зал");
    EXPECT_EQ(dialogs.shown.size(), 1);
}

const Message kFiscalQuestion{"Утвердить чек как фискальный?", "Brovenal", Buttons::YesNo, Icon::Question};
const Message kZQuestion{"Будут удалены все кассовые проводки. Продолжить?", "Brovenal", Buttons::YesNo,
                         Icon::Question};

// One sale with goods of two points. Point 1 prints fiscal checks and gets 2 * 32.5 = 65; point 2
// does not and gets 1.25 * 310.5 = 388.125. The sale must be split into a check for each point,
// and the fiscal printer must see just the first.
TEST_F(ServerDb, AFiscalPostingIsBookedInAServerWorkingDatabase) {
    openWorking();
    ClockScope clock{QDateTime(QDate(2024, 3, 15), QTime(14, 5, 9))};
    // Sets the separators outright, so the posting does not depend on the locale of the machine.
    platform::context().separators = platform::text::Separators{u',', QChar(), u'.'};
    // The output folder is made first and then entered in the settings, as the posting writes its
    // files there.
    QDir().mkpath(folder.path("grr"));
    core::LocalConnection().execute("update settings set path_to_output=?", {folder.path("grr")});
    core::LocalConnection().execute(
        "insert into list (tovar_bar_code, tovar_name, izmer_name, kol, cena_rozn, reestr_number, tovar_code_number, "
        "point_number) values ('4820000000019', 'Молоко «Селянське» 2,5%', 'шт', 2, 32.5, 1, 1, 1), "
        "('2500002000000', 'Сыр твёрдый', 'кг', 1.25, 310.5, 3, 2, 2)");
    core::form1State().UserNumber = 1;
    std::unique_ptr<platform::fiscal::FiscalPrinterDriver> printer =
        std::make_unique<platform::fiscal::FiscalEmulator>(folder.path());
    QString answer;
    printer->FpOpenPort(3);
    printer->FpSetup("1", "0");
    // The seeded settings say that the shift is open, so the emulator's shift is opened to agree
    // with them.
    printer->FpCommand("SmenBegin", 0, "0", answer);
    cashier::CheckPosting posting(
        core::LocalConnection(), printer,
        [this] { return std::make_unique<platform::fiscal::FiscalEmulator>(folder.path()); }, clock.clock());
    // Takes the place of the payment window and accepts the sum at once. The server's time also
    // comes from the fixed clock, so the check does not depend on the real date.
    posting.window.approvePayment = [](const QString&) { return true; };
    posting.window.serverTime = [&clock] { return clock.clock().now(); };
    dialogs.expect(kFiscalQuestion, Answer::Yes);
    posting.btnApproveFiscal_Click();

    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(rows("select point1_number, sum_rozn, user_number, fiscal_document, nakl_type, osn from nakl_arh "
                   "order by nakl_number"),
              QStringList({"1|65|1|true|0| ", "2|388.125|1|false|0| "}));
    EXPECT_EQ(rows("select nakl_number, tovar_name, kol from list_arh order by list_number").size(), 2);
    // The fiscal sum goes to rest_kassa_fiscal and the other to rest_kassa, each on its own point,
    // and both points now name user 1 as cashier.
    EXPECT_EQ(rows("select point_number, rest_kassa, rest_kassa_fiscal, cashier from point_access "
                   "order by point_number"),
              QStringList({"1|0|65|1", "2|388.125|0|1"}));
    // The seeded number is 40: the two checks together use up one document number.
    EXPECT_EQ(core::GetNextDocNumber(), 41);
    // The sold lines have left the list, and one row stands in nakl for the next sale.
    EXPECT_EQ(rows("select count(*) from list"), QStringList{"0"});
    EXPECT_EQ(rows("select count(*) from nakl"), QStringList{"1"});
    EXPECT_EQ(QDir(folder.path("grr")).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(platform::fiscal::completedReceipts(folder.path("fiscal_tape.txt")).size(), 1);

    // The shift's checks read it back: one check, its two lines.
    Recordset checks = cashdesk::OpenSalesData();
    ASSERT_EQ(checks.recordCount(), 1);
    EXPECT_DOUBLE_EQ(checks.value("Sum-sum_rozn").toDouble(), 65 + 388.125);
    EXPECT_EQ(cashdesk::OpenTovarData(checks.value("nakl_number_master")).recordCount(), 2);
}

TEST_F(ServerDb, CashMovementsAndTheZReportOnAServerWorkingDatabase) {
    openWorking();
    ClockScope clock{QDateTime(QDate(2024, 3, 15), QTime(18, 0, 5))};
    std::vector<platform::report::Document> printed;
    // Catches the printed documents instead of sending them to a printer. The function refers to
    // the local vector, so it is taken away again below before the vector goes.
    platform::report::setPrintSink([&printed](const platform::report::Document& d) { printed.push_back(d); });
    Connection& local = core::LocalConnection();
    using cashdesk::Booking;
    EXPECT_EQ(cashdesk::BookCashMovement(local, 50, true, 1, cashdesk::CashIn, 1), Booking::Booked);
    // Only 50 is in the cash desk, so taking out 60 is refused, and the rows below show that the
    // refusal booked nothing. Taking out exactly 50 is allowed.
    EXPECT_EQ(cashdesk::BookCashMovement(local, 60, true, 1, cashdesk::CashOut, 1), Booking::Insufficient);
    EXPECT_EQ(cashdesk::BookCashMovement(local, 50, true, 1, cashdesk::CashOut, 1), Booking::Booked);
    EXPECT_EQ(rows("select point1_number, osn, sum_rozn, fiscal_document, nakl_type from nakl_arh "
                   "order by nakl_number"),
              QStringList({"1|Внос средств|50|true|1", "1|Вынос средств|50|true|2"}));

    dialogs.expect(kZQuestion, Answer::Yes);
    // The Z report asks first, then prints one document, moves the shift's sums to z_arh, empties
    // nakl_arh and closes the shift. The checks below follow these effects one by one.
    ASSERT_TRUE(cashdesk::ShiftReports::Command2_Click());
    platform::report::setPrintSink(nullptr);
    EXPECT_EQ(printed.size(), 1u);
    // The sums are kept apart by type: 50 brought in as type 1 and 50 taken out as type 2, not a
    // single balance of 0.
    EXPECT_EQ(rows("select point1_number, fiscal_document, nakl_type, sum_rozn, user_number from z_arh "
                   "order by nakl_type"),
              QStringList({"1|true|1|50|1", "1|true|2|50|1"}));
    EXPECT_EQ(rows("select count(*) from nakl_arh"), QStringList{"0"});
    EXPECT_EQ(rows("select smen_begin from settings"), QStringList{"false"});
    EXPECT_TRUE(dialogs.done());
}

TEST_F(ServerDb, TheSettingsAndThePointsServedAreSavedToAServerWorkingDatabase) {
    openWorking();
    EXPECT_EQ(core::SetNextDocNumber(41), 41);
    EXPECT_EQ(core::GetNextDocNumber(), 41);

    config::SettingsEditor editor;
    // Starts from the stored settings and changes three fields, so that Save() can be checked both
    // for what it writes and for what it leaves alone.
    config::SettingsForm f = editor.RestoreSettings();
    f.TextShopName = QStringLiteral("Магазин «Нива»");
    f.path_grr = folder.path();
    f.CheckSlip = 1;
    EXPECT_EQ(editor.Save(f), config::SaveOutcome::Close);
    EXPECT_EQ(core::name_my_firm(), "Магазин «Нива»");
    EXPECT_TRUE(core::print_slips());
    EXPECT_EQ(core::GetNextDocNumber(), 41);  // a column the window did not change stays

    // Point 10 is not among the seeded rows of point_access, so it is added as fiscal and then
    // switched to not fiscal.
    EXPECT_TRUE(config::AddPoint(config::PointChoice{10, true}));
    config::SetPointFiscal(10, false);
    EXPECT_EQ(rows("select fiscal_print from point_access where point_number=10"), QStringList{"false"});
    // A Null balance counts as 0 in the sum: nothing plus 2.5 gives 2.5, where plain SQL addition
    // would give Null.
    core::LocalConnection().execute("update point_access set rest_kassa=NULL, rest_kassa_fiscal=2.5 where point_number=2");
    EXPECT_DOUBLE_EQ(config::PointBalance(2), 2.5);
    // The question names the point, whose name is in the back office's point table while the row
    // to delete is in the working database, so both connections are in use here.
    dialogs.expect(Message{"Действительно удалить доступ к торговой точке \"Покупатель Иванов\"?",
                           "Удаление доступа к ТТ", Buttons::YesNo, Icon::Exclamation},
                   Answer::Yes);
    EXPECT_TRUE(config::DeletePoint(10));
    // Just the added point is gone; the two seeded ones remain.
    EXPECT_EQ(rows("select point_number from point_access order by point_number"), QStringList({"1", "2"}));
    EXPECT_TRUE(dialogs.done());
}

}  // namespace
