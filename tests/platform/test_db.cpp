// The database layer: snapshot reads, typed values, writes through the key.
#include "platform/db/reader.h"
#include "platform/db/transaction.h"
#include "platform/db/recordset.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "fixtures/program_folder.h"

using namespace platform::db;
using platform::Error;
namespace errnum = platform::errnum;

namespace {

// Tests the database layer on a small SQLite file made anew for each test. SetUp() fills three
// tables and opens conn, through which Recordset snapshots, the forward Reader, direct statements
// and transactions all work. nakl has a key and holds rows 1 and 2; settings and nakl_report have
// none, so their rows can be found again only by their values. After a save the tests usually read
// through a fresh query, because the edited snapshot would show its own values even if nothing had
// reached the file. Failures are checked twice, in the thrown Error and in the connection's own
// error list.
class DbTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.filePath("t.mdb");
        // The rows are chosen for their edge cases: '0012' would lose its zeros if read as a
        // number, osn ' ' must not turn into an empty text, and the two nakl_report rows differ in
        // sum_rozn alone.
        const char* sql =
            "CREATE TABLE nakl (nakl_number INTEGER PRIMARY KEY AUTOINCREMENT, point2_number INTEGER, "
            "  date_utv DATE, nakl_time TIME, sum_rozn DOUBLE, fiscal_document BIT DEFAULT 0, osn TEXT(255));"
            "CREATE TABLE settings (name_my_firm TEXT(255), print_slips BIT, margin_left INT, path_to_database LONGTEXT);"
            "INSERT INTO settings VALUES ('Магазин', 1, 0, '0012');"
            "CREATE TABLE nakl_report (point1_number INTEGER, date_utv DATETIME, sum_rozn DOUBLE);"
            "INSERT INTO nakl_report VALUES (1, '2026-12-19', 5), (1, '2026-12-19', 6);"
            "INSERT INTO nakl (point2_number, date_utv, nakl_time, sum_rozn, fiscal_document, osn) VALUES "
            "  (5, '2026-12-19', '08:05:09', 9.38, 1, 'Внос средств'), (6, '2026-12-18', '23:59:59', 0.5, 0, ' ');";
        // The file has to exist before conn opens it, since opening a missing one is refused.
        testsupport::createSqliteFile(path, sql);
        conn.open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";Persist Security Info=0");
    }
    // Opens a snapshot and hands it over by value. A failing statement throws out of here, which
    // the EXPECT_THROW tests rely on.
    Recordset query(const QString& sql, const QVariantList& p = {}) {
        Recordset rs;
        rs.open(sql, conn, p);
        return rs;
    }
    // Declared before conn, so it is destroyed after it: the connection is gone by the time the
    // folder is removed.
    QTemporaryDir dir;
    QString path;
    Connection conn;
};

TEST_F(DbTest, ValuesComeBackTypedByTheirDeclaredColumns) {
    Recordset rs = query("select * from nakl order by nakl_number");
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.value("nakl_number").typeId(), QMetaType::Int);
    EXPECT_EQ(rs.value("date_utv").toDate(), QDate(2026, 12, 19));
    EXPECT_EQ(rs.value("nakl_time").toTime(), QTime(8, 5, 9));
    EXPECT_EQ(rs.value("fiscal_document").typeId(), QMetaType::Bool);
    EXPECT_TRUE(rs.value("FISCAL_DOCUMENT").toBool());  // names ignore case
    EXPECT_DOUBLE_EQ(rs.value("sum_rozn").toDouble(), 9.38);
    EXPECT_EQ(rs.fieldInfo("osn").type, FieldType::VarWChar);
    EXPECT_EQ(rs.fieldInfo("date_utv").type, FieldType::Date);
    Recordset s = query("select * from settings");
    EXPECT_EQ(s.value("path_to_database").toString(), "0012");  // long text keeps its leading zeros
    EXPECT_EQ(s.fieldInfo("path_to_database").type, FieldType::LongVarWChar);
    // Neither result is a plain column with a declared type, yet the count must read as a number
    // and the maximum as a date.
    Recordset e = query("select count(*) as n, max(date_utv) as d from nakl");
    EXPECT_EQ(e.value("n").toInt(), 2);
    EXPECT_EQ(e.value("d").toDate(), QDate(2026, 12, 19));
}

TEST_F(DbTest, CursorMovesAndEnds) {
    Recordset rs = query("select * from nakl order by nakl_number");
    EXPECT_FALSE(rs.bof());
    rs.moveLast();
    EXPECT_EQ(rs.value("point2_number").toInt(), 6);
    // Stepping off the last row is allowed and leads to eof; it is reading a value there that
    // throws.
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    EXPECT_THROW(rs.value("osn"), Error);
    rs.moveFirst();
    // The bookmark is taken on the row with point 5, the cursor goes on to point 6, and setting
    // the mark brings 5 back.
    int mark = rs.bookmark();
    rs.moveNext();
    rs.setBookmark(mark);
    EXPECT_EQ(rs.value("point2_number").toInt(), 5);
    Recordset empty = query("select * from nakl where nakl_number=0");
    EXPECT_TRUE(empty.bof() && empty.eof());
    EXPECT_EQ(empty.recordCount(), 0);
    // The columns are known even when no row came, so an empty result can still be used for adding
    // rows.
    EXPECT_EQ(empty.fieldNames().size(), 7);
}

TEST_F(DbTest, FindSearchesForwardFromTheCurrentRow) {
    Recordset rs = query("select * from nakl order by nakl_number");
    EXPECT_TRUE(rs.find("point2_number=6"));
    EXPECT_EQ(rs.value("osn").toString(), " ");
    // The search before this stopped on row 2. Without going back, a forward search could not
    // reach row 1.
    rs.moveFirst();
    EXPECT_TRUE(rs.find("osn = 'внос средств'"));  // text compared ignoring case
    EXPECT_EQ(rs.value("point2_number").toInt(), 5);
    // The cursor already stands on the matching row, so this also shows that a search includes the
    // current row. In find() the wildcard is '*'.
    EXPECT_TRUE(rs.find("osn LIKE 'Вн*'"));
    EXPECT_FALSE(rs.find("point2_number=7"));
    EXPECT_TRUE(rs.eof());
}

TEST_F(DbTest, AddNewGetsTheKeyAndColumnDefaults) {
    // The condition matches no row: the snapshot supplies only the columns for the new one.
    Recordset rs = query("select * from nakl where nakl_number=0");
    rs.addNew();
    rs.setValue("point2_number", 9);
    rs.setValue("date_utv", QDate(2027, 1, 2));
    rs.update();
    // The key was not set; update() brings back the one the database gave, 3 after rows 1 and 2.
    EXPECT_EQ(rs.value("nakl_number").toInt(), 3);
    // Nor was this field set, so false is the column's DEFAULT 0, read back after the insert.
    EXPECT_FALSE(rs.value("fiscal_document").toBool());
    // The new row joins the snapshot although key 3 does not fit its condition nakl_number=0.
    EXPECT_EQ(rs.recordCount(), 1);
    Recordset back = query("select date_utv from nakl where nakl_number=3");
    EXPECT_EQ(back.value("date_utv").toDate(), QDate(2027, 1, 2));
    // An emptied table still hands out higher numbers.
    conn.execute("delete from nakl");
    // AUTOINCREMENT remembers the highest key ever given, so the next is 4; a plain integer key
    // would begin again at 1. The row is saved with no field set at all.
    rs.addNew();
    rs.update();
    EXPECT_EQ(rs.value("nakl_number").toInt(), 4);
}

TEST_F(DbTest, EditAndDeleteGoThroughTheKey) {
    // The key is among the columns read, as the save and the delete below find their row by it.
    Recordset rs = query("select nakl_number, sum_rozn from nakl order by nakl_number");
    rs.setValue("sum_rozn", 1.25);
    EXPECT_EQ(rs.editMode(), EditMode::InProgress);
    rs.moveNext();  // moving saves the edit
    EXPECT_DOUBLE_EQ(query("select sum_rozn from nakl where nakl_number=1").value("sum_rozn").toDouble(), 1.25);
    // The move above left the cursor on row 2, so that one goes and row 1 with its saved sum
    // stays.
    rs.deleteCurrent();
    EXPECT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(query("select * from nakl").recordCount(), 1);
}

TEST_F(DbTest, AKeylessTableIsUpdatedThroughItsOriginalValues) {
    Recordset rs = query("select * from settings");
    // Two changed fields go out in one update(), and the firm's name, left alone, must come back
    // as it was.
    rs.setValue("margin_left", 120);
    rs.setValue("print_slips", false);
    rs.update();
    Recordset back = query("select * from settings");
    EXPECT_EQ(back.value("margin_left").toInt(), 120);
    EXPECT_FALSE(back.value("print_slips").toBool());
    EXPECT_EQ(back.value("name_my_firm").toString(), "Магазин");
    // A second edit of the same snapshot row still finds it.
    rs.setValue("margin_left", 240);
    rs.update();
    EXPECT_EQ(query("select margin_left from settings").value(0).toInt(), 240);
}

TEST_F(DbTest, AKeylessRowIsFoundAgainAfterItsFirstSaveAndNeverGuessed) {
    // A date alone in a DATETIME column reads back as a date-time; a second
    // save of the same row must still find it.
    Recordset rs = query("select * from nakl_report");
    // The first save changes the sum from 5 to 7, the second the point from 1 to 3, so the second
    // search must use the new sum together with the date as stored.
    rs.setValue("sum_rozn", 7.0);
    rs.update();
    rs.setValue("point1_number", 3);
    rs.update();
    EXPECT_EQ(query("select * from nakl_report where point1_number=3 and sum_rozn=7").recordCount(), 1);

    // Two rows alike in the columns read: either might be the one meant.
    conn.execute("update nakl_report set point1_number=1");
    Recordset part = query("select point1_number, date_utv from nakl_report");
    part.setValue("point1_number", 2);
    try {
        part.update();
        FAIL() << "saved a row it could not tell apart";
    } catch (const Error& e) {
        // The number goes through int to become negative, -2147217887. Cast straight to a 64-bit
        // long it would be 2147749409 and match nothing.
        EXPECT_EQ(e.number(), static_cast<long>(static_cast<int>(0x80040E21u)));  // insufficient key information
    }
    // Both rows still have point 1, so the refused save changed neither of them.
    EXPECT_EQ(query("select * from nakl_report where point1_number=1").recordCount(), 2);
}

TEST_F(DbTest, DeletingEveryRowWhileMovingOnEndsAtEof) {
    Recordset rs = query("select * from nakl");
    Recordset other = rs.clone();
    // A delete leaves the cursor in the removed row's place and moveNext() goes on to the
    // following one. If the delete moved on by itself, every second row would be skipped and the
    // counts below would not be 0.
    while (!rs.eof()) {
        rs.deleteCurrent();
        rs.moveNext();
    }
    EXPECT_EQ(rs.recordCount(), 0);
    EXPECT_TRUE(rs.bof() && rs.eof());
    // Reaching eof is no error, but moving on from it is.
    EXPECT_THROW(rs.moveNext(), Error);
    EXPECT_THROW(other.value("osn"), Error);  // the clone's row went with them
    EXPECT_EQ(query("select * from nakl").recordCount(), 0);
}

TEST_F(DbTest, CloneSharesRowsAndRequeryRereads) {
    Recordset rs = query("select * from nakl order by nakl_number");
    Recordset c = rs.clone();
    // The rows are shared, the cursors are not: the clone goes to the last row while rs stays on
    // the first.
    c.moveLast();
    EXPECT_EQ(rs.value("point2_number").toInt(), 5);
    EXPECT_EQ(c.value("point2_number").toInt(), 6);
    conn.execute("insert into nakl (point2_number) values (?)", {7});
    // The row was inserted past the snapshot, through the connection; running the query again
    // brings the count to 3.
    rs.requery();
    EXPECT_EQ(rs.recordCount(), 3);
}

TEST_F(DbTest, ParametersAreBoundNeverSpliced) {
    // Pasted into the statement, the quote would end the literal and '1'='1' would match both
    // rows. Bound, it is just a text that no row holds.
    QString hostile = "x' OR '1'='1";
    EXPECT_EQ(query("select * from nakl where osn=?", {hostile}).recordCount(), 0);
    EXPECT_EQ(query("select * from nakl where date_utv=?", {QDate(2026, 12, 19)}).recordCount(), 1);
    EXPECT_EQ(query("select * from nakl where fiscal_document=?", {true}).recordCount(), 1);
}

TEST_F(DbTest, CyrillicCaseIsFoldedByUpperAndLike) {
    // SQLite's built-in upper() folds ASCII letters only, so this match needs the layer's own.
    EXPECT_EQ(query("select * from settings where upper(name_my_firm)=upper(?)", {"мАГАЗИН"}).recordCount(), 1);
    EXPECT_EQ(query("select * from settings where name_my_firm like ?", {"маг%"}).recordCount(), 1);
    // The '!' makes the '%' an ordinary character, and the firm's name contains none.
    EXPECT_EQ(query("select * from settings where name_my_firm like ? escape '!'", {"маг!%"}).recordCount(), 0);
}

TEST_F(DbTest, LikeAgreesWithTheEnginesOwnAndIgnoresCyrillicCase) {
    // The engine's own LIKE (ASCII case folding) is the reference on ASCII texts.
    sqlite3* ref = nullptr;
    // This second database is opened directly with the library, past the layer, so its LIKE is the
    // built-in one.
    ASSERT_EQ(sqlite3_open(":memory:", &ref), SQLITE_OK);
    sqlite3_stmt* refLike = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(ref, "select ?2 like ?1 escape '!'", -1, &refLike, nullptr), SQLITE_OK);
    sqlite3_stmt* ours = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(conn.handle(), "select ?2 like ?1 escape '!'", -1, &ours, nullptr), SQLITE_OK);
    // Binds the pattern as ?1 and the text as ?2 and returns 1 or 0. The reset comes first, as
    // SQLite refuses to bind to a statement that has been stepped and not reset.
    auto run = [](sqlite3_stmt* st, const QByteArray& p, const QByteArray& t) {
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, p.constData(), p.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, t.constData(), t.size(), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
        return sqlite3_column_int(st, 0);
    };
    // So few letters make matches frequent enough to test both answers. 'a' and 'A' exercise case
    // folding, and '!' stands in patterns only.
    const char patternChars[] = "aAb%_!";
    const char textChars[] = "aAb%_";
    // A fixed seed gives the same 4000 pairs in every run, so a mismatch can be reproduced.
    quint32 seed = 12345;
    auto next = [&seed](int n) {
        // Unsigned arithmetic wraps around without harm. The upper half of the seed is used
        // because the low bits of such a generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % n);
    };
    for (int i = 0; i < 4000; ++i) {
        QByteArray p, t;
        // next(7) gives 0 to 6 characters and next(8) below 0 to 7, so empty patterns and empty
        // texts come up too.
        for (int k = next(7); k > 0; --k) p += patternChars[next(6)];
        for (int k = next(8); k > 0; --k) t += textChars[next(5)];
        if (p.endsWith('!')) p.chop(1);  // the two engines differ only on a pattern ending in its escape
        EXPECT_EQ(run(ours, p, t), run(refLike, p, t)) << "'" << t.constData() << "' like '" << p.constData() << "'";
    }
    // Statements are finalized before their database closes; sqlite3_close() refuses while one is
    // open. This one belongs to conn, which stays open.
    sqlite3_finalize(ours);
    sqlite3_finalize(refLike);
    sqlite3_close(ref);

    // The last two texts meet patterns with twenty '%' signs. A matcher that tried every way of
    // dividing the text among them would practically not finish on the one that fails.
    struct {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"Ёлка зелёная", "ёЛКА%ЗЕЛЁНАЯ", true},
        {"Ёлка", "_лка", true},
        {"𝔸b", "_b", true},  // one character outside the basic plane is one "_"
        {"𝔸b", "__b", false},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "%a%b%a%b%a%b%a%b%a%b%a%b%a%b%a%b%a%b%a%b", false},
        {"abababababababababababababababababababab", "%a%b%a%b%a%b%a%b%a%b%a%b%a%b%a%b%a%b%a%b", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(query("select 1 where ? like ?", {QString::fromUtf8(c.text), QString::fromUtf8(c.pattern)}).recordCount(),
                  c.match ? 1 : 0)
            << c.text << " like " << c.pattern;
}

TEST_F(DbTest, AFileThatAReopenCannotCureIsNoLostConnection) {
    // A damaged record, a read-only database, a full one: each its own number, never E_FAIL.
    conn.execute("create table arh (a TEXT, b TEXT)");
    conn.execute("insert into arh values ('один', 'два')");
    // The damage is done to the file itself, so the connection lets go of it first; open() without
    // arguments then takes the same file again.
    conn.close();
    testsupport::damageFirstRecord(path, "arh");
    conn.open();
    // The order matters, as the settings stay on the connection: the second case makes it
    // read-only and the third lifts that before limiting the size. SQLite raises a limit of 1 page
    // to the file's present size, so the file cannot grow for the 10000 characters that hex()
    // makes of 5000 bytes.
    struct {
        const char* name;
        const char* setup;
        const char* sql;
        long number;
    } cases[] = {
        {"damaged", "", "select * from arh", errnum::DB_E_DAMAGED},
        {"read-only", "pragma query_only=1", "update settings set margin_left=1", errnum::PERMISSION_DENIED},
        {"full", "pragma query_only=0; pragma max_page_count=1", "insert into nakl (osn) select hex(zeroblob(5000))", errnum::DISK_FULL},
    };
    for (const auto& c : cases) {
        if (*c.setup) conn.executeScript(c.setup);
        Recordset rs;
        try {
            if (QByteArray(c.sql).startsWith("select"))
                rs.open(c.sql, conn);
            else
                conn.execute(c.sql);
            ADD_FAILURE() << c.name << " did not fail";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), c.number) << c.name << ": " << e.description().toStdString();
        }
        // The failure must also be in the connection's list, under the same number as in the
        // thrown error.
        ASSERT_TRUE(conn.firstErrorNumber().has_value()) << c.name;
        EXPECT_EQ(*conn.firstErrorNumber(), c.number) << c.name;
        EXPECT_NE(*conn.firstErrorNumber(), errnum::E_FAIL) << c.name;
    }
}

TEST_F(DbTest, TheEnginesErrorsReachTheUserInRussianNamingWhatTheyMiss) {
    // Run in this order on one connection: read-only mode, once set, holds until the last case
    // lifts it.
    const struct {
        const char* setup;
        const char* sql;
        const char* description;
    } cases[] = {
        {"", "select * from tovar_code", "Не найдена таблица или запрос 'tovar_code'."},
        {"", "select user_passwd from settings", "Не найдено поле 'user_passwd'."},
        {"", "select * fro nakl", "Синтаксическая ошибка в запросе около 'fro'."},
        {"", "insert into nakl (no_column) values (1)", "В таблице 'nakl' нет поля 'no_column'."},
        {"", "insert into nakl (nakl_number) values (1)",
         "Повторяющееся значение в поле 'nakl.nakl_number': такая запись уже есть."},
        {"pragma query_only=1", "update settings set margin_left=1",
         "База данных открыта только для чтения: запись невозможна."},
        {"pragma query_only=0; pragma max_page_count=1", "insert into nakl (osn) select hex(zeroblob(5000))",
         "Недостаточно места на диске для базы данных."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        if (*c.setup) conn.executeScript(c.setup);
        try {
            if (QByteArray(c.sql).startsWith("select"))
                query(c.sql);
            else
                conn.execute(c.sql);
            // Notes the failure and goes on to the next case, where FAIL() would leave the test.
            ADD_FAILURE() << "did not fail";
        } catch (const Error& e) {
            EXPECT_EQ(e.description(), QString::fromUtf8(c.description));
            // The user may be shown either the thrown error or the connection's list, so both must
            // carry the same Russian text.
            ASSERT_FALSE(conn.errors().isEmpty());
            EXPECT_EQ(conn.errors().first().description, QString::fromUtf8(c.description));
        }
    }
    // A file that is no database, when opened.
    conn.close();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // 8192 letters contain no SQLite header. SQLite itself looks at the content only on first use,
    // so the layer's open() has to read something to report this at once.
    f.write(QByteArray(8192, 'x'));
    f.close();
    try {
        conn.open();
        ADD_FAILURE() << "opened";
    } catch (const Error& e) {
        EXPECT_EQ(e.description(), "Не удается открыть базу данных '" + path + "': Файл не является базой данных или поврежден.");
    }
}

TEST_F(DbTest, ErrorsCarryTheProvidersNumbers) {
    struct Case {
        const char* sql;
        long number;
    } cases[] = {
        {"select * fro nakl", errnum::DB_E_ERRORSINCOMMAND},
        {"select * from no_such_table", errnum::DB_E_NOTABLE},
    };
    for (const Case& c : cases) {
        Recordset rs;
        EXPECT_THROW(rs.open(c.sql, conn), Error) << c.sql;
        // A failed open leaves the recordset closed, not half open.
        EXPECT_FALSE(rs.isOpen());
        ASSERT_TRUE(conn.firstErrorNumber().has_value()) << c.sql;
        EXPECT_EQ(*conn.firstErrorNumber(), c.number) << c.sql;
    }
    try {
        conn.execute("insert into nakl (nakl_number) values (1)");
        FAIL() << "a second row with key 1";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), errnum::DB_E_INTEGRITY);
        EXPECT_TRUE(e.description().contains("Повторяющееся значение в поле 'nakl.nakl_number'")) << e.description().toStdString();
    }
    // Plays a lost engine: the query on the open connection fails, and so does opening it anew,
    // both with E_FAIL.
    conn.setEngineAvailable(false);
    EXPECT_THROW(query("select * from nakl"), Error);
    EXPECT_EQ(*conn.firstErrorNumber(), errnum::E_FAIL);
    conn.close();
    EXPECT_THROW(conn.open(), Error);
    EXPECT_EQ(*conn.firstErrorNumber(), errnum::E_FAIL);
    // Switching the engine back on does not open the connection, which was closed above. The two
    // original rows show that the refused insert left nothing behind.
    conn.setEngineAvailable(true);
    conn.open();
    EXPECT_EQ(query("select * from nakl").recordCount(), 2);
    // On a closed connection the provider's list stays empty and close fails.
    conn.close();
    EXPECT_THROW(query("select * from nakl"), Error);
    EXPECT_FALSE(conn.firstErrorNumber().has_value());
    EXPECT_THROW(conn.close(), Error);
}

TEST_F(DbTest, StoredDateTextsAreTypedOnlyWhenTheyAreRealDates) {
    conn.execute("create table dates (d DATE, dt DATETIME)");
    // A real date in the DATE column becomes a QDate, in the DATETIME column a QDateTime at
    // midnight; a time alone is a QTime in both. Anything else stays the text it was: 1900 is no
    // leap year while 2000 is one, the year 0 does not count, an hour of 24 is out of range and a
    // month needs two digits.
    struct Case {
        const char* text;
        QVariant date;      // read from the DATE column
        QVariant dateTime;  // read from the DATETIME column
    } cases[] = {
        {"2024-02-29", QDate(2024, 2, 29), QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
        {"2000-02-29", QDate(2000, 2, 29), QDateTime(QDate(2000, 2, 29), QTime(0, 0))},
        {"2023-02-29", "2023-02-29", "2023-02-29"},
        {"1900-02-29", "1900-02-29", "1900-02-29"},
        {"0000-01-01", "0000-01-01", "0000-01-01"},
        {"0001-01-01", QDate(1, 1, 1), QDateTime(QDate(1, 1, 1), QTime(0, 0))},
        {"9999-12-31", QDate(9999, 12, 31), QDateTime(QDate(9999, 12, 31), QTime(0, 0))},
        {"2026-13-01", "2026-13-01", "2026-13-01"},
        {"2026-04-31", "2026-04-31", "2026-04-31"},
        {"2026-12-19 23:59:59", QDateTime(QDate(2026, 12, 19), QTime(23, 59, 59)),
         QDateTime(QDate(2026, 12, 19), QTime(23, 59, 59))},
        {"2026-12-19T08:05", QDateTime(QDate(2026, 12, 19), QTime(8, 5)), QDateTime(QDate(2026, 12, 19), QTime(8, 5))},
        {"2026-12-19 24:00:00", "2026-12-19 24:00:00", "2026-12-19 24:00:00"},
        {"23:59", QTime(23, 59), QTime(23, 59)},
        {"12:60:00", "12:60:00", "12:60:00"},
        {"2026-1-19", "2026-1-19", "2026-1-19"},
    };
    for (const Case& c : cases) {
        conn.execute("delete from dates");
        // Bound as text, so the file holds precisely these characters and the typing happens on
        // reading.
        conn.execute("insert into dates values (?, ?)", {QString(c.text), QString(c.text)});
        Recordset rs = query("select d, dt from dates");
        EXPECT_EQ(rs.value("d").typeId(), c.date.typeId()) << c.text;
        EXPECT_EQ(rs.value("d"), c.date) << c.text;
        EXPECT_EQ(rs.value("dt").typeId(), c.dateTime.typeId()) << c.text;
        EXPECT_EQ(rs.value("dt"), c.dateTime) << c.text;
    }
}

// Whatever an edit sets is what the snapshot hands back after the save,
// in the same type, also to a clone.
TEST_F(DbTest, SavedEditsReadBackExactlyAsSet) {
    conn.execute("create table misc (id INTEGER PRIMARY KEY, d DATE, t TEXT(20), b BLOB, n INTEGER)");
    conn.execute("insert into misc (id) values (1)");
    // The 250 ms would be lost if the value were cut to whole seconds on its way through the save.
    const QDateTime withMsecs(QDate(2026, 12, 19), QTime(8, 5, 9, 250));
    // The same moment of day in UTC; coming back as local time would make it a different value.
    const QDateTime utc(QDate(2026, 12, 19), QTime(8, 5, 9), Qt::UTC);
    // The cases cover what a save could blur: a time in a DATE column, an empty text as against
    // Null, bytes that begin with zero (hence the explicit length 3), and 5000000000, which is
    // above the 32-bit limit of 2147483647.
    struct Case {
        const char* field;
        QVariant set;
        QVariant back;
    } cases[] = {
        {"d", withMsecs, withMsecs},
        {"d", utc, utc},
        {"d", QDate(2027, 1, 2), QDate(2027, 1, 2)},
        {"d", QTime(7, 0), QTime(7, 0)},
        {"t", QString(""), QString("")},
        {"t", QString("Чек №1"), QString("Чек №1")},
        {"b", QByteArray("\0\1\2", 3), QByteArray("\0\1\2", 3)},
        {"n", Q_INT64_C(5000000000), Q_INT64_C(5000000000)},
        {"n", 42, 42},
        {"n", QVariant(), QVariant()},
    };
    Recordset rs = query("select * from misc");
    // Cloned before the first save, so it shows the new values only if the rows are shared.
    Recordset other = rs.clone();
    for (const Case& c : cases) {
        rs.setValue(c.field, c.set);
        rs.update();
        for (Recordset* r : {&rs, &other}) {
            // The type is checked apart from the value, since QVariant can call values of two
            // types equal, such as 42 as int and as a 64-bit number.
            EXPECT_EQ(r->value(c.field).typeId(), c.back.typeId()) << c.field << " " << c.set.toString().toStdString();
            EXPECT_EQ(r->value(c.field), c.back) << c.field << " " << c.set.toString().toStdString();
        }
    }
}

TEST_F(DbTest, ARowAddedToAKeylessTableCanBeEditedAndDeleted) {
    Recordset rs = query("select * from nakl_report");
    // The date and the sum stay Null at first. The second save must still find the row, though in
    // SQL "= NULL" matches nothing.
    rs.addNew();
    rs.setValue("point1_number", 9);
    rs.update();
    rs.setValue("sum_rozn", 4.5);
    rs.update();
    EXPECT_EQ(query("select * from nakl_report where point1_number=9 and sum_rozn=4.5").recordCount(), 1);
    rs.deleteCurrent();
    EXPECT_EQ(query("select * from nakl_report").recordCount(), 2);
    EXPECT_EQ(rs.recordCount(), 2);
}

// More rows than one storage block holds, and texts of every length.
TEST_F(DbTest, ALargeSnapshotKeepsEveryRow) {
    const int rows = 5000;
    conn.execute("create table big (id INTEGER PRIMARY KEY, note TEXT)");
    // zeroblob(k) in hex is k times "00", or 2k characters, cut to i * 7 % 300. Row 50 gives 350 %
    // 300 = 50 characters out of 100; row 300 gives 0, an empty text.
    conn.execute("with recursive k(i) as (select 1 union all select i + 1 from k where i < ?) "
                 "insert into big select i, substr(replace(hex(zeroblob(i * 7 % 300)), '00', 'ab'), 1, i * 7 % 300) "
                 "from k",
                 {rows});
    // Each byte becomes "xy", so this note has 2 * 60000 = 120000 characters and the one below
    // 5000, far beyond the others' maximum of 299.
    conn.execute("update big set note = replace(hex(zeroblob(60000)), '00', 'xy') where id = 4097");
    conn.execute("update big set note = replace(hex(zeroblob(2500)), '00', 'xy') where id = 1");
    Recordset rs = query("select id, note from big order by id");
    ASSERT_EQ(rs.recordCount(), rows);
    int seen = 0;
    for (; !rs.eof(); rs.moveNext()) {
        const int id = rs.value("id").toInt();
        // The same formula as in the insert, with the two lengthened rows as exceptions.
        const int want = id == 4097 ? 120000 : id == 1 ? 5000 : id * 7 % 300;
        ASSERT_EQ(rs.value("note").toString().size(), want) << id;
        ++seen;
    }
    EXPECT_EQ(seen, rows);
    rs.moveFirst();
    ASSERT_TRUE(rs.find("id = 4097"));
    // The mark is taken on the row about to be edited. Moving to the last row saves the edit, and
    // returning must show the new text in place of 120000 characters.
    int mark = rs.bookmark();
    rs.setValue("note", "короткий");
    rs.moveLast();
    EXPECT_EQ(rs.value("id").toInt(), rows);
    rs.setBookmark(mark);
    EXPECT_EQ(rs.value("note").toString(), "короткий");
    EXPECT_EQ(query("select note from big where id = 4097").value(0).toString(), "короткий");
}

// The forward reader types every value as the snapshot does.
TEST_F(DbTest, ReaderGivesTheSnapshotsValuesRowByRow) {
    // A third row of awkward values: Nulls, an hour of 25 and the word 'true' in a BIT column.
    // Reader and snapshot must treat them alike.
    conn.execute("insert into nakl (point2_number, date_utv, nakl_time, sum_rozn, fiscal_document, osn) "
                 "values (7, null, '25:00', null, 'true', null)");
    const char* queries[] = {
        "select * from nakl order by nakl_number",
        "select * from settings",
        "select * from nakl_report",
        "select count(*) as n, max(date_utv) as d, sum(sum_rozn) as s from nakl",
        // an expression whose first values are Null: typed by its first value
        "select case when nakl_number = 2 then date_utv end as d, nakl_number + 0.5 as x from nakl order by nakl_number",
    };
    for (const char* sql : queries) {
        Recordset rs = query(sql);
        Reader rd;
        rd.open(sql, conn);
        // The reader begins before its first row and the snapshot on it, so each turn calls next()
        // before the two are compared.
        ASSERT_EQ(rd.fieldNames(), rs.fieldNames()) << sql;
        int row = 0;
        for (; !rs.eof(); rs.moveNext(), ++row) {
            ASSERT_TRUE(rd.next()) << sql << " row " << row;
            for (int i = 0; i < rs.fieldCount(); ++i) {
                EXPECT_EQ(rd.value(i).typeId(), rs.value(i).typeId()) << sql << " row " << row << " field " << i;
                EXPECT_EQ(rd.value(i), rs.value(i)) << sql << " row " << row << " field " << i;
                EXPECT_EQ(rd.value(rs.fieldInfo(i).name.toUpper()), rs.value(i));
            }
        }
        EXPECT_FALSE(rd.next()) << sql;
        // Compared only after all rows are read, because the reader learns the type of an
        // expression from the first value that is not Null.
        for (int i = 0; i < rs.fieldCount(); ++i) {
            EXPECT_EQ(rd.fieldInfo(i).type, rs.fieldInfo(i).type) << sql << " field " << i;
            EXPECT_EQ(rd.fieldInfo(i).table, rs.fieldInfo(i).table) << sql << " field " << i;
        }
    }
    // Row 1 gives Null and leaves the type open; row 2 gives the date 2026-12-18 and settles it.
    Reader rd;
    rd.open("select case when nakl_number = 2 then date_utv end as d from nakl order by nakl_number", conn);
    EXPECT_EQ(rd.fieldInfo("d").type, FieldType::Empty);  // nothing read yet
    ASSERT_TRUE(rd.next());
    EXPECT_FALSE(rd.value("d").isValid());
    ASSERT_TRUE(rd.next());
    EXPECT_EQ(rd.fieldInfo("d").type, FieldType::Date);
    EXPECT_EQ(rd.value("d").toDate(), QDate(2026, 12, 18));
}

TEST_F(DbTest, ReaderReadsOnlyOnARowAndFailsAsTheSnapshotDoes) {
    Reader rd;
    EXPECT_FALSE(rd.isOpen());
    EXPECT_THROW(rd.next(), Error);
    rd.open("select osn from nakl where point2_number = ?", conn, {6});
    EXPECT_THROW(rd.open("select 1", conn), Error);  // already open
    // Gives the number of the error that f throws, or 0 if it throws none. The 0L keeps both
    // returns of one type, as a lambda's deduced result requires.
    auto numberOf = [](auto&& f) {
        try {
            f();
        } catch (const Error& e) {
            return e.number();
        }
        return 0L;
    };
    EXPECT_EQ(numberOf([&] { rd.value(0); }), errnum::BOF_OR_EOF);  // before the first row
    ASSERT_TRUE(rd.next());
    EXPECT_EQ(rd.value("osn").toString(), " ");
    EXPECT_EQ(numberOf([&] { rd.value("none"); }), errnum::ITEM_NOT_FOUND);
    EXPECT_EQ(numberOf([&] { rd.value(1); }), errnum::ITEM_NOT_FOUND);
    EXPECT_FALSE(rd.hasField("none"));
    EXPECT_FALSE(rd.next());
    // Asking again after the end is no error for a reader, unlike moveNext() on a recordset at
    // eof.
    EXPECT_FALSE(rd.next());
    EXPECT_EQ(numberOf([&] { rd.value(0); }), errnum::BOF_OR_EOF);  // past the last
    // The columns stay known after the last row, until close().
    EXPECT_EQ(rd.fieldCount(), 1);
    rd.close();
    EXPECT_EQ(numberOf([&] { rd.fieldCount(); }), errnum::OBJECT_CLOSED);

    Reader bad;
    EXPECT_THROW(bad.open("select * from no_such_table", conn), Error);
    EXPECT_FALSE(bad.isOpen());
    EXPECT_EQ(*conn.firstErrorNumber(), errnum::DB_E_NOTABLE);

    // A connection lost or closed in the middle of a read.
    Reader lost;
    lost.open("select * from nakl", conn);
    ASSERT_TRUE(lost.next());
    conn.setEngineAvailable(false);
    // The loss is thrown once; after that the reader counts as finished and next() just returns
    // false.
    EXPECT_EQ(numberOf([&] { lost.next(); }), errnum::E_FAIL);
    EXPECT_EQ(*conn.firstErrorNumber(), errnum::E_FAIL);
    EXPECT_FALSE(lost.next());
    conn.setEngineAvailable(true);
    Reader closed;
    closed.open("select * from nakl", conn);
    ASSERT_TRUE(closed.next());
    conn.close();
    EXPECT_EQ(numberOf([&] { closed.next(); }), errnum::OBJECT_CLOSED);
    conn.open();
    // Opening the connection again does not revive a reader that was cut off.
    EXPECT_FALSE(closed.next());
}

// A read in progress leaves the connection free for writes and commits.
TEST_F(DbTest, ReaderLetsTheConnectionWriteMeanwhile) {
    Reader rd;
    rd.open("select nakl_number from nakl order by nakl_number", conn);
    conn.beginTrans();
    int n = 0;
    // The updates change the table being read, but not the key it is ordered by, so each row still
    // comes once.
    while (rd.next()) {
        conn.execute("update nakl set sum_rozn = 0 where nakl_number = ?", {rd.value(0)});
        ++n;
    }
    conn.commitTrans();
    EXPECT_EQ(n, 2);
    EXPECT_EQ(query("select * from nakl where sum_rozn = 0").recordCount(), 2);
}

TEST(DbOpen, RefusesMissingFilesAndTellsTheDialectByTheExactPrefix) {
    QTemporaryDir dir;
    Connection c;
    QString missing = dir.filePath("none.mdb");
    EXPECT_THROW(c.open("Data Source=" + missing), Error);
    EXPECT_FALSE(QFile::exists(missing));  // never made by opening
    // The prefix is compared with its capitals: in small letters the same provider counts as a
    // file.
    EXPECT_EQ(Connection::dialectOf("Provider=SQLOLEDB.1;Data Source=srv"), Dialect::Server);
    EXPECT_EQ(Connection::dialectOf("provider=sqloledb.1;Data Source=srv"), Dialect::File);  // exact prefix
    // The item's name, by contrast, is found whatever its case, and the blanks around name and
    // value are dropped.
    EXPECT_EQ(Connection::connectionStringItem("Provider=X; data source = /a/b.mdb ;Persist Security Info=0",
                                               "Data Source"),
              "/a/b.mdb");
}

}  // namespace

namespace {

// Runs a statement of its own, which a pending fault would count, so the tests arm a fault only
// after calling this.
int naklCount(Connection& c) {
    Recordset rs;
    rs.open("select count(*) as n from nakl", c);
    return rs.value("n").toInt();
}

// The i-th statement fails once, with the number asked for or as a lost
// engine; the way back (rollback) never fails by injection.
TEST_F(DbTest, TheSeamFailsTheIthStatementOnceAndNeverTheRollback) {
    // Statement 1 passes, statement 2 fails with 4711, statement 3 passes again. The failed one is
    // counted as well, which makes 3.
    conn.faults().failAt(2, platform::Fault{4711, "сбой", false});
    EXPECT_NO_THROW(conn.execute("update nakl set osn = 'a'"));
    try {
        conn.execute("update nakl set osn = 'b'");
        ADD_FAILURE() << "the second statement ran";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), 4711);
        EXPECT_EQ(conn.firstErrorNumber(), 4711);
    }
    EXPECT_TRUE(conn.faults().tripped());
    EXPECT_NO_THROW(conn.execute("update nakl set osn = 'c'"));
    EXPECT_EQ(conn.faults().count(), 3);

    // Arming anew restarts the count, so the very next statement fails. With the last member true,
    // the number reported is E_FAIL.
    conn.faults().failAt(1, platform::Fault{0, "потеря", true});
    EXPECT_THROW(query("select * from nakl"), platform::Error);
    EXPECT_EQ(conn.firstErrorNumber(), platform::errnum::E_FAIL);
}

// A transaction rolls back unless committed, also when its commit fails; a
// nested one is a savepoint that its own failure takes back alone.
TEST_F(DbTest, TransactionsRollBackUnlessCommitted) {
    // Each block ends with its Transaction going out of scope, and that is where whatever was not
    // committed is undone.
    const int before = naklCount(conn);
    {
        platform::db::Transaction tx(conn);
        conn.execute("insert into nakl (point2_number) values (1)");
    }
    EXPECT_EQ(naklCount(conn), before);
    EXPECT_FALSE(conn.inTransaction());

    {
        platform::db::Transaction tx(conn);
        conn.execute("insert into nakl (point2_number) values (1)");
        // Armed after the insert, so the first statement it meets is the commit. The count below
        // shows that the inserted row was still taken back.
        conn.faults().failAt(1);  // the commit
        EXPECT_THROW(tx.commit(), platform::Error);
    }
    EXPECT_EQ(naklCount(conn), before);

    {
        platform::db::Transaction outer(conn);
        conn.execute("insert into nakl (point2_number) values (2)");
        try {
            // The throw destroys inner before the handler runs and takes back the row with point 3
            // alone; the row with point 2 stays for outer to commit.
            platform::db::Transaction inner(conn);
            conn.execute("insert into nakl (point2_number) values (3)");
            throw platform::Error(1, "x");
        } catch (const platform::Error&) {
        }
        outer.commit();
    }
    // Newest row first: it must be the outer one, with point 2, and the total only one higher than
    // before.
    Recordset rs = query("select point2_number from nakl order by nakl_number desc");
    EXPECT_EQ(naklCount(conn), before + 1);
    EXPECT_EQ(rs.value("point2_number").toInt(), 2);
}

}  // namespace
