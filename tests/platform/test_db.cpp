// The database layer: snapshot reads, typed values, writes through the key.
#include "platform/db/recordset.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "fixtures/program_folder.h"

using namespace platform::db;
using platform::Error;
namespace errnum = platform::errnum;

namespace {

class DbTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.filePath("t.mdb");
        const char* sql =
            "CREATE TABLE nakl (nakl_number INTEGER PRIMARY KEY AUTOINCREMENT, point2_number INTEGER, "
            "  date_utv DATE, nakl_time TIME, sum_rozn DOUBLE, fiscal_document BIT DEFAULT 0, osn TEXT(255));"
            "CREATE TABLE settings (name_my_firm TEXT(255), print_slips BIT, margin_left INT, path_to_database LONGTEXT);"
            "INSERT INTO settings VALUES ('Магазин', 1, 0, '0012');"
            "CREATE TABLE nakl_report (point1_number INTEGER, date_utv DATETIME, sum_rozn DOUBLE);"
            "INSERT INTO nakl_report VALUES (1, '2026-12-19', 5), (1, '2026-12-19', 6);"
            "INSERT INTO nakl (point2_number, date_utv, nakl_time, sum_rozn, fiscal_document, osn) VALUES "
            "  (5, '2026-12-19', '08:05:09', 9.38, 1, 'Внос средств'), (6, '2026-12-18', '23:59:59', 0.5, 0, ' ');";
        testsupport::createSqliteFile(path, sql);
        conn.open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";Persist Security Info=0");
    }
    Recordset query(const QString& sql, const QVariantList& p = {}) {
        Recordset rs;
        rs.open(sql, conn, p);
        return rs;
    }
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
    Recordset e = query("select count(*) as n, max(date_utv) as d from nakl");
    EXPECT_EQ(e.value("n").toInt(), 2);
    EXPECT_EQ(e.value("d").toDate(), QDate(2026, 12, 19));
}

TEST_F(DbTest, CursorMovesAndEnds) {
    Recordset rs = query("select * from nakl order by nakl_number");
    EXPECT_FALSE(rs.bof());
    rs.moveLast();
    EXPECT_EQ(rs.value("point2_number").toInt(), 6);
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    EXPECT_THROW(rs.value("osn"), Error);
    rs.moveFirst();
    int mark = rs.bookmark();
    rs.moveNext();
    rs.setBookmark(mark);
    EXPECT_EQ(rs.value("point2_number").toInt(), 5);
    Recordset empty = query("select * from nakl where nakl_number=0");
    EXPECT_TRUE(empty.bof() && empty.eof());
    EXPECT_EQ(empty.recordCount(), 0);
    EXPECT_EQ(empty.fieldNames().size(), 7);
}

TEST_F(DbTest, FindSearchesForwardFromTheCurrentRow) {
    Recordset rs = query("select * from nakl order by nakl_number");
    EXPECT_TRUE(rs.find("point2_number=6"));
    EXPECT_EQ(rs.value("osn").toString(), " ");
    rs.moveFirst();
    EXPECT_TRUE(rs.find("osn = 'внос средств'"));  // text compared ignoring case
    EXPECT_EQ(rs.value("point2_number").toInt(), 5);
    EXPECT_TRUE(rs.find("osn LIKE 'Вн*'"));
    EXPECT_FALSE(rs.find("point2_number=7"));
    EXPECT_TRUE(rs.eof());
}

TEST_F(DbTest, AddNewGetsTheKeyAndColumnDefaults) {
    Recordset rs = query("select * from nakl where nakl_number=0");
    rs.addNew();
    rs.setValue("point2_number", 9);
    rs.setValue("date_utv", QDate(2027, 1, 2));
    rs.update();
    EXPECT_EQ(rs.value("nakl_number").toInt(), 3);
    EXPECT_FALSE(rs.value("fiscal_document").toBool());
    EXPECT_EQ(rs.recordCount(), 1);
    Recordset back = query("select date_utv from nakl where nakl_number=3");
    EXPECT_EQ(back.value("date_utv").toDate(), QDate(2027, 1, 2));
    // An emptied table still hands out higher numbers.
    conn.execute("delete from nakl");
    rs.addNew();
    rs.update();
    EXPECT_EQ(rs.value("nakl_number").toInt(), 4);
}

TEST_F(DbTest, EditAndDeleteGoThroughTheKey) {
    Recordset rs = query("select nakl_number, sum_rozn from nakl order by nakl_number");
    rs.setValue("sum_rozn", 1.25);
    EXPECT_EQ(rs.editMode(), EditMode::InProgress);
    rs.moveNext();  // moving saves the edit
    EXPECT_DOUBLE_EQ(query("select sum_rozn from nakl where nakl_number=1").value("sum_rozn").toDouble(), 1.25);
    rs.deleteCurrent();
    EXPECT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(query("select * from nakl").recordCount(), 1);
}

TEST_F(DbTest, AKeylessTableIsUpdatedThroughItsOriginalValues) {
    Recordset rs = query("select * from settings");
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
        EXPECT_EQ(e.number(), static_cast<long>(static_cast<int>(0x80040E21u)));  // insufficient key information
    }
    EXPECT_EQ(query("select * from nakl_report where point1_number=1").recordCount(), 2);
}

TEST_F(DbTest, DeletingEveryRowWhileMovingOnEndsAtEof) {
    Recordset rs = query("select * from nakl");
    Recordset other = rs.clone();
    while (!rs.eof()) {
        rs.deleteCurrent();
        rs.moveNext();
    }
    EXPECT_EQ(rs.recordCount(), 0);
    EXPECT_TRUE(rs.bof() && rs.eof());
    EXPECT_THROW(rs.moveNext(), Error);
    EXPECT_THROW(other.value("osn"), Error);  // the clone's row went with them
    EXPECT_EQ(query("select * from nakl").recordCount(), 0);
}

TEST_F(DbTest, CloneSharesRowsAndRequeryRereads) {
    Recordset rs = query("select * from nakl order by nakl_number");
    Recordset c = rs.clone();
    c.moveLast();
    EXPECT_EQ(rs.value("point2_number").toInt(), 5);
    EXPECT_EQ(c.value("point2_number").toInt(), 6);
    conn.execute("insert into nakl (point2_number) values (?)", {7});
    rs.requery();
    EXPECT_EQ(rs.recordCount(), 3);
}

TEST_F(DbTest, ParametersAreBoundNeverSpliced) {
    QString hostile = "x' OR '1'='1";
    EXPECT_EQ(query("select * from nakl where osn=?", {hostile}).recordCount(), 0);
    EXPECT_EQ(query("select * from nakl where date_utv=?", {QDate(2026, 12, 19)}).recordCount(), 1);
    EXPECT_EQ(query("select * from nakl where fiscal_document=?", {true}).recordCount(), 1);
}

TEST_F(DbTest, CyrillicCaseIsFoldedByUpperAndLike) {
    EXPECT_EQ(query("select * from settings where upper(name_my_firm)=upper(?)", {"мАГАЗИН"}).recordCount(), 1);
    EXPECT_EQ(query("select * from settings where name_my_firm like ?", {"маг%"}).recordCount(), 1);
    EXPECT_EQ(query("select * from settings where name_my_firm like ? escape '!'", {"маг!%"}).recordCount(), 0);
}

TEST_F(DbTest, LikeAgreesWithTheEnginesOwnAndIgnoresCyrillicCase) {
    // The engine's own LIKE (ASCII case folding) is the reference on ASCII texts.
    sqlite3* ref = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &ref), SQLITE_OK);
    sqlite3_stmt* refLike = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(ref, "select ?2 like ?1 escape '!'", -1, &refLike, nullptr), SQLITE_OK);
    sqlite3_stmt* ours = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(conn.handle(), "select ?2 like ?1 escape '!'", -1, &ours, nullptr), SQLITE_OK);
    auto run = [](sqlite3_stmt* st, const QByteArray& p, const QByteArray& t) {
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, p.constData(), p.size(), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, t.constData(), t.size(), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_ROW);
        return sqlite3_column_int(st, 0);
    };
    const char patternChars[] = "aAb%_!";
    const char textChars[] = "aAb%_";
    quint32 seed = 12345;
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % n);
    };
    for (int i = 0; i < 4000; ++i) {
        QByteArray p, t;
        for (int k = next(7); k > 0; --k) p += patternChars[next(6)];
        for (int k = next(8); k > 0; --k) t += textChars[next(5)];
        if (p.endsWith('!')) p.chop(1);  // the two engines differ only on a pattern ending in its escape
        EXPECT_EQ(run(ours, p, t), run(refLike, p, t)) << "'" << t.constData() << "' like '" << p.constData() << "'";
    }
    sqlite3_finalize(ours);
    sqlite3_finalize(refLike);
    sqlite3_close(ref);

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
    conn.close();
    testsupport::damageFirstRecord(path, "arh");
    conn.open();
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
        ASSERT_TRUE(conn.firstErrorNumber().has_value()) << c.name;
        EXPECT_EQ(*conn.firstErrorNumber(), c.number) << c.name;
        EXPECT_NE(*conn.firstErrorNumber(), errnum::E_FAIL) << c.name;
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
        EXPECT_FALSE(rs.isOpen());
        ASSERT_TRUE(conn.firstErrorNumber().has_value()) << c.sql;
        EXPECT_EQ(*conn.firstErrorNumber(), c.number) << c.sql;
    }
    try {
        conn.execute("insert into nakl (nakl_number) values (1)");
        FAIL() << "a second row with key 1";
    } catch (const Error& e) {
        EXPECT_EQ(e.number(), errnum::DB_E_INTEGRITY);
        EXPECT_TRUE(e.description().contains("UNIQUE")) << e.description().toStdString();
    }
    conn.setEngineAvailable(false);
    EXPECT_THROW(query("select * from nakl"), Error);
    EXPECT_EQ(*conn.firstErrorNumber(), errnum::E_FAIL);
    conn.close();
    EXPECT_THROW(conn.open(), Error);
    EXPECT_EQ(*conn.firstErrorNumber(), errnum::E_FAIL);
    conn.setEngineAvailable(true);
    conn.open();
    EXPECT_EQ(query("select * from nakl").recordCount(), 2);
    // On a closed connection the provider's list stays empty and close fails.
    conn.close();
    EXPECT_THROW(query("select * from nakl"), Error);
    EXPECT_FALSE(conn.firstErrorNumber().has_value());
    EXPECT_THROW(conn.close(), Error);
}

TEST(DbOpen, RefusesMissingFilesAndTheServerDialectForNow) {
    QTemporaryDir dir;
    Connection c;
    QString missing = dir.filePath("none.mdb");
    EXPECT_THROW(c.open("Data Source=" + missing), Error);
    EXPECT_FALSE(QFile::exists(missing));  // never made by opening
    EXPECT_EQ(Connection::dialectOf("Provider=SQLOLEDB.1;Data Source=srv"), Dialect::Server);
    EXPECT_EQ(Connection::dialectOf("provider=sqloledb.1;Data Source=srv"), Dialect::File);  // exact prefix
    try {
        c.open("Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=shop");
        FAIL();
    } catch (const Error& e) {
        EXPECT_TRUE(e.description().contains("SQL Server"));
    }
    EXPECT_EQ(Connection::connectionStringItem("Provider=X; data source = /a/b.mdb ;Persist Security Info=0",
                                               "Data Source"),
              "/a/b.mdb");
}

}  // namespace
