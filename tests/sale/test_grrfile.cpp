// The exchange invoice file: name, header records, line records, value forms,
// the ".tmp" then ".grr" life of a file, and failures handed to the posting.
#include "sale/grrfile.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "fixtures/program_folder.h"
#include "platform/error.h"
#include "platform/text/textfile.h"
#include "support/scripted_dialogs.h"
#include "support/text_bytes.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Provides a program folder with an exchange folder, check 1024 of user 7, and points 3, 4 and 5
// without lines; tests add their own rows to list. These values return in the file names:
// GIN1024_7_280110_3 is check, user, day-month-year and point.
class Grr : public ::testing::Test {
protected:
    ProgramFolder folder;
    ScriptedDialogs dialogs;  // the writer must show nothing
    // Fixed time that ends up in the fourth header record, which makes whole files comparable byte
    // for byte.
    ClockScope clock{QDateTime(QDate(2010, 1, 28), QTime(14, 5, 9))};

    void SetUp() override {
        folder.installShippedWorkingDb();
        // The writer doesn't create the exchange folder; without this step opening the file fails
        // with a path error, as the missing-folder test expects.
        ASSERT_TRUE(QDir().mkpath(folder.path("grr")));
        local("update settings set path_to_output='" + folder.path("grr") + "'");
        local("delete from nakl; delete from list; delete from point_access;"
              "insert into nakl (nakl_number, point1_number, point2_number, date_utv, date_nakl, articl_number,"
              " user_number, sum_rozn, fiscal_document) values (1024, 0, 15, '2010-01-28', '2010-01-28', 2, 7, 0, 0);"
              "insert into point_access (point_number, fiscal_print, rest_kassa, rest_kassa_fiscal, cashier)"
              " values (3, 0, 0, 0, 0), (4, 1, 0, 0, 0), (5, 1, 0, 0, 0)");
        folder.openLocal();
    }

    // One string may hold several statements separated by semicolons.
    void local(const QString& sql) { folder.exec("ShopTmp.mdb", sql); }

    core::Recordset header() { return core::OpenStatic("select * from nakl", core::LocalConnection()); }
    core::Recordset point(int n) {
        return core::OpenStatic("select * from point_access where point_number=" + QString::number(n),
                                core::LocalConnection());
    }

    // What a posting does for one point with lines.
    QString writePoint(int n) {
        core::Recordset p = point(n);
        // Writes the header records into a file that still ends in ".tmp"; the lines follow in
        // recordset order.
        sale::GrrWriter w = sale::BeginGrrFile(header(), p);
        for (core::Recordset lines = sale::OpenGrrLines(n); !lines.eof(); lines.moveNext())
            sale::WriteGrrLine(w, lines);
        // Gives the file its ".grr" name and returns the full path.
        return sale::CommitGrrFile(w);
    }

    // Sorted by name so that it compares with a fixed list, and unfiltered so that a leftover
    // ".tmp" would show.
    QStringList exchangeFolder() const { return QDir(folder.path("grr")).entryList(QDir::Files, QDir::Name); }
};

// Header records run: point, point2_number, document date, moment of writing, articl_number, user,
// the sum twice, fiscal mark, a blank text. The sum comes from the point's rows in list, not from
// nakl.sum_rozn, which is 0 here. A line record holds bar code, goods code, reestr_number, name,
// unit, quantity and price.
TEST_F(Grr, OneFilePerPointWithLinesByteForByte) {
    local("insert into list (tovar_bar_code, tovar_name, izmer_name, kol, cena_rozn, reestr_number,"
          " tovar_code_number, point_number) values"
          " ('4820000000017', 'Сыр \"Голландский\"', 'кг', 0.75, 12.5, 5001, 101, 3),"
          " ('4820000000024', 'Хлеб', 'шт', 1, 3, 5002, 102, 4),"
          " (NULL, NULL, 'шт', 2, 0.1, 5003, 103, 3),"
          " ('4820000000031', 'Молоко 2,5%', 'л', -0.25, 24, 5004, 104, 3)");

    // The postings' loop: a point without lines gets no file.
    QStringList written;
    for (core::Recordset p = core::OpenStatic("select * from point_access", core::LocalConnection()); !p.eof();
         p.moveNext()) {
        const int n = p.value("point_number").toInt();
        // Point 5 has no rows in list and is passed over here, which is why two files are expected
        // for three points.
        if (sale::OpenGrrLines(n).eof())
            continue;
        written << writePoint(n);
    }

    const QString base = folder.path("grr") + "/GIN1024_7_280110_";
    EXPECT_EQ(written, QStringList({base + "3.grr", base + "4.grr"}));
    EXPECT_EQ(exchangeFolder(), QStringList({"GIN1024_7_280110_3.grr", "GIN1024_7_280110_4.grr"}));

    // 9.375 + 0.2 - 6, unrounded; the quote inside the name becomes an apostrophe.
    EXPECT_EQ(folder.readBytes("grr/GIN1024_7_280110_3.grr"),
              fileBytes({"3", "15", "#2010-01-28#", "#2010-01-28 14:05:09#", "2", "7", "3.575", "3.575", "#FALSE#",
                         "\" \"",
                         "\"4820000000017\",101,5001,\"Сыр 'Голландский'\",\"кг\",.75,12.5",
                         "#NULL#,103,5003,#NULL#,\"шт\",2,.1",
                         "\"4820000000031\",104,5004,\"Молоко 2,5%\",\"л\",-.25,24"}));
    // Same check, but its own sum of 1 x 3. The point has fiscal_print 1, yet the mark is FALSE
    // because the check's fiscal_document is 0.
    EXPECT_EQ(folder.readBytes("grr/GIN1024_7_280110_4.grr"),
              fileBytes({"4", "15", "#2010-01-28#", "#2010-01-28 14:05:09#", "2", "7", "3", "3", "#FALSE#", "\" \"",
                         "\"4820000000024\",102,5002,\"Хлеб\",\"шт\",1,3"}));
}

TEST_F(Grr, RestaurantOrderOfUserZeroFiscalAtANonFiscalPointWrittenAtMidnight) {
    // Started on the 28th before any login, posted as the 29th begins.
    local("update nakl set user_number=0, fiscal_document=1;"
          "insert into list (tovar_bar_code, tovar_name, izmer_name, kol, cena_rozn, reestr_number,"
          " tovar_code_number, point_number) values ('', 'Борщ', 'порц', 2, 45.5, 7001, 0, 3)");
    // The 400 milliseconds show that a fraction of a second doesn't count as a time of day: the
    // record is written as the bare date #2010-01-29#.
    clock.clock().set(QDateTime(QDate(2010, 1, 29), QTime(0, 0, 0, 400)));

    // The name keeps the document's date, the 28th, although the clock already stands on the 29th;
    // user 0 is written as a number like any other.
    EXPECT_EQ(writePoint(3), folder.path("grr") + "/GIN1024_0_280110_3.grr");
    EXPECT_EQ(folder.readBytes("grr/GIN1024_0_280110_3.grr"),
              fileBytes({"3", "15", "#2010-01-28#", "#2010-01-29#", "2", "0", "91", "91", "#FALSE#", "\" \"",
                         "\"\",0,7001,\"Борщ\",\"порц\",2,45.5"}));
}

// A 0 on either side decides for FALSE even when the other side is Null. Null results when neither
// side is 0 and at least one is Null.
TEST_F(Grr, TheFiscalMarkIsAThreeValuedAnd) {
    struct Case {
        // Both values are SQL text pasted into the update, so that NULL can be given as well as a
        // digit.
        const char* fiscalDocument;
        const char* fiscalPrint;
        const char* record9;
    };
    const Case cases[] = {
        {"1", "1", "#TRUE#"},  {"1", "0", "#FALSE#"},    {"0", "1", "#FALSE#"},
        {"0", "0", "#FALSE#"}, {"NULL", "1", "#NULL#"},  {"1", "NULL", "#NULL#"},
        {"NULL", "0", "#FALSE#"}, {"0", "NULL", "#FALSE#"}, {"NULL", "NULL", "#NULL#"},
    };
    local("insert into list (tovar_bar_code, tovar_name, izmer_name, kol, cena_rozn, reestr_number,"
          " tovar_code_number, point_number) values ('1', 'Чай', 'шт', 1, 5, 1, 1, 3)");
    for (const Case& c : cases) {
        local(QString("update nakl set fiscal_document=%1; update point_access set fiscal_print=%2 where point_number=3")
                  .arg(c.fiscalDocument, c.fiscalPrint));
        // The name doesn't depend on the fiscal values, so each round replaces the file of the
        // round before.
        writePoint(3);
        // Records end in CR LF; splitting at LF leaves the CR on the record, hence the "\r" in the
        // comparison. Index 8 is the ninth record.
        const QList<QByteArray> records = folder.readBytes("grr/GIN1024_7_280110_3.grr").split('\n');
        ASSERT_GE(records.size(), 9);
        EXPECT_EQ(records[8], QByteArray(c.record9) + "\r") << c.fiscalDocument << " " << c.fiscalPrint;
    }
}

TEST_F(Grr, ValueForms) {
    // A null QString is still a text and gives an empty pair of quotes, while an invalid QVariant
    // gives #NULL#. Numbers lose the zero before the point and carry 15 significant digits, as 2/3
    // shows. CR LF together becomes one blank, a lone CR or LF also one. The day 1899-12-30 counts
    // as no date, so only its time is written.
    struct Case {
        QVariant value;
        const char* written;
    };
    const Case cases[] = {
        {QString(), "\"\""},
        {QString("a \"b\" c"), "\"a 'b' c\""},
        // A line break inside a text would split the record: it is written as a blank.
        {QString("Сыр\r\n\"Голландский\"\nвесовой\r"), "\"Сыр 'Голландский' весовой \""},
        {1024, "1024"},
        {qlonglong(-3), "-3"},
        {1.0, "1"},
        {0.75, ".75"},
        {-0.5, "-.5"},
        {2.0 / 3, ".666666666666667"},
        {1234567.891, "1234567.891"},
        {QDate(2010, 1, 28), "#2010-01-28#"},
        {QDateTime(QDate(2010, 1, 28), QTime(14, 5, 9)), "#2010-01-28 14:05:09#"},
        {QDateTime(QDate(2010, 1, 28), QTime(0, 0)), "#2010-01-28#"},
        {QDateTime(QDate(1899, 12, 30), QTime(14, 5, 9)), "#14:05:09#"},
        {QTime(9, 0, 5), "#09:00:05#"},
        {true, "#TRUE#"},
        {false, "#FALSE#"},
        {QVariant(), "#NULL#"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sale::GrrValue(c.value), QString::fromUtf8(c.written)) << c.written;
}

TEST_F(Grr, AnOlderFileOfTheSameNameIsReplacedAndAStaleTmpEmptied) {
    local("insert into list (tovar_bar_code, tovar_name, izmer_name, kol, cena_rozn, reestr_number,"
          " tovar_code_number, point_number) values ('1', 'Чай', 'шт', 1, 5, 1, 1, 3)");
    // Longer than the new contents, so old bytes left behind by a missing truncation would show up
    // at the end.
    const QByteArray junk(4096, 'x');
    for (const char* name : {"grr/GIN1024_7_280110_3.grr", "grr/GIN1024_7_280110_3.tmp"}) {
        QFile f(folder.path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }

    core::Recordset p = point(3);
    // The expected header already has the sum 5 before a line is written: the total is read from
    // the database at the start, not gathered while writing.
    sale::GrrWriter w = sale::BeginGrrFile(header(), p);
    // Begun: the old ".tmp" holds the new header alone, the old ".grr" is untouched.
    const QByteArray head = fileBytes({"3", "15", "#2010-01-28#", "#2010-01-28 14:05:09#", "2", "7", "5", "5",
                                       "#FALSE#", "\" \""});
    // Read while the writer is still open, so the header must have reached the disk by the time
    // BeginGrrFile returns.
    EXPECT_EQ(folder.readBytes("grr/GIN1024_7_280110_3.tmp"), head);
    EXPECT_EQ(folder.readBytes("grr/GIN1024_7_280110_3.grr"), junk);
    core::Recordset lines = sale::OpenGrrLines(3);
    sale::WriteGrrLine(w, lines);
    sale::CommitGrrFile(w);

    EXPECT_EQ(folder.readBytes("grr/GIN1024_7_280110_3.grr"), head + fileBytes({"\"1\",1,1,\"Чай\",\"шт\",1,5"}));
    // The commit leaves no ".tmp" beside the finished file.
    EXPECT_EQ(exchangeFolder(), QStringList({"GIN1024_7_280110_3.grr"}));
}

TEST_F(Grr, AnAbandonedFileStaysAsTmpAndTakesNoMoreRecords) {
    local("insert into list (tovar_bar_code, tovar_name, izmer_name, kol, cena_rozn, reestr_number,"
          " tovar_code_number, point_number) values ('1', 'Чай', 'шт', 1, 5, 1, 1, 3)");
    core::Recordset p = point(3);
    sale::GrrWriter w = sale::BeginGrrFile(header(), p);
    core::Recordset lines = sale::OpenGrrLines(3);
    sale::WriteGrrLine(w, lines);
    sale::AbandonGrrFile(w);
    sale::AbandonGrrFile(w);  // a second call does nothing

    EXPECT_FALSE(w.isOpen());
    EXPECT_EQ(exchangeFolder(), QStringList({"GIN1024_7_280110_3.tmp"}));
    // Ten header records and one line, each closed by CR LF: what was written before abandoning is
    // kept.
    EXPECT_EQ(folder.readBytes("grr/GIN1024_7_280110_3.tmp").count("\r\n"), 11);
    // An abandoned writer refuses both further lines and the commit, so an incomplete file can't
    // gain the ".grr" name later.
    EXPECT_THROW(sale::WriteGrrLine(w, lines), platform::Error);
    EXPECT_THROW(sale::CommitGrrFile(w), platform::Error);
    EXPECT_EQ(exchangeFolder(), QStringList({"GIN1024_7_280110_3.tmp"}));
}

TEST_F(Grr, AMissingExchangeFolderFailsAtTheOpenAndGoesToThePosting) {
    // The posting shows and reports the error; the writer itself does neither.
    const QString missing = folder.path("gone");
    struct Case {
        QString setting;
        QString shouldNotExist;
    };
    const Case cases[] = {
        {missing, missing},
        {QString(), "/GIN1024_7_280110_3.tmp"},  // an unset folder is no folder, not the root
    };
    for (const Case& c : cases) {
        local("update settings set path_to_output='" + c.setting + "'");
        core::Recordset p = point(3);
        try {
            sale::BeginGrrFile(header(), p);
            // Reached only if no error was thrown; the test then goes on with the next setting.
            ADD_FAILURE() << "no error for " << c.setting.toStdString();
        } catch (const platform::Error& e) {
            EXPECT_EQ(e.number(), platform::errnum::PATH_NOT_FOUND);
        }
        // The failed open must leave nothing behind, neither a newly made folder nor a file in the
        // root.
        EXPECT_FALSE(QFile::exists(c.shouldNotExist));
    }
    // Checked after both failures: no dialog, no error report and nothing in the exchange folder,
    // since the error travels to the caller as an exception.
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_FALSE(QFile::exists(folder.path("err_report.txt")));
    EXPECT_TRUE(exchangeFolder().isEmpty());
}

}  // namespace
