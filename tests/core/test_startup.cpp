// The program's start: backup and compaction, the configuration file, the
// db_gate rule, the choice of the front end, an unreachable back office and
// the connection-string dialog.
#include "core/connectionstring.h"
#include "core/context.h"
#include "core/errortrap.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "core/startup.h"
#include "fixtures/program_folder.h"
#include "platform/db/serverstring.h"
#include "platform/text/textfile.h"
#include "support/fault_sweep.h"
#include "support/scripted_dialogs.h"

#include "core/instancelock.h"
#include "core/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <optional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;
using core::LocalConnection;
using core::MainConnection;
using platform::ui::ProgramEnded;

namespace {

// Main shows this general message after the one that names the actual cause, so tests that run a
// failing compaction through Main queue two dialogs in that order.
const QString kCannotCompact = "Не удалось сжать/восстановить базу данных.";

// Makes an SQL literal by doubling single quotes, so a'b becomes 'a''b'. Values are pasted into
// the statement text, where a lone quote would end the literal early.
QString sqlText(const QString& s) { return "'" + QString(s).replace("'", "''") + "'"; }

// Truncate replaces earlier content, and the file is closed on return, so the program reads the
// complete bytes. A failed ASSERT leaves just this function, not the calling test.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Which front end the start opened.
struct Opened {
    int cashier = 0;
    int restaurant = 0;
    // The callbacks capture this, so the Opened object has to outlive the start it is passed to.
    // Counting, instead of setting a flag, also reveals a front end opened twice.
    core::FrontEnds fronts() {
        return {[this] { ++cashier; }, [this] { ++restaurant; }};
    }
};

// Common ground for the start tests: a folder with the databases, scripted dialogs, a fixed clock
// and counters in place of the real windows. Tests prepare files by name before the start and read
// the outcome from the folder or through the local connection afterwards.
class Start : public ::testing::Test {
protected:
    // The shipped working database whose back office is the folder's "db_gate.mdb".
    void installShop(const QString& backOffice = {}) {
        folder.installShippedWorkingDb();
        folder.installBackOffice();
        // Without an argument the shop points at the back office just installed; a test passes its
        // own string to begin with another one or with one that cannot be reached.
        setWorking("path_to_database",
                   backOffice.isEmpty() ? fileConnectionString(folder.path("db_gate.mdb")) : backOffice);
    }
    // Works on the file by name, so it can be used before the program has opened its connection.
    // The value is quoted as text, so this cannot store an SQL Null; tests that need one write the
    // statement themselves.
    void setWorking(const QString& column, const QString& value, const QString& file = "ShopTmp.mdb") {
        folder.exec(file, "update settings set " + column + "=" + sqlText(value));
    }
    // Reads through the program's connection, so that one must be open already, by openLocal() or
    // by a start.
    QVariant stored(const QString& column) {
        return core::OpenStatic("select " + column + " from settings", LocalConnection()).value(column);
    }
    QByteArray report() const { return folder.readBytes("err_report.txt"); }
    // The names carry date and time with leading zeros, so order by name is also order by time. A
    // folder that does not exist gives an empty list.
    QStringList backups() const { return QDir(folder.path("backup")).entryList(QDir::Files, QDir::Name); }
    // A second start of the same process.
    void restart() {
        // Replacing the owning pointers destroys both old connections. The files stay, so the next
        // Main() meets what the first start left on disk.
        core::workstation().local = std::make_unique<platform::db::Connection>();
        core::workstation().main = std::make_unique<platform::db::Connection>();
    }

    ProgramFolder folder;
    ScriptedDialogs dialogs;
    // Fixes the names of the backups: a start at this time writes ShopTmp_2024-03-01_08-05-09.mdb.
    // Tests that need a second name advance the clock.
    ClockScope clock{QDateTime(QDate(2024, 3, 1), QTime(8, 5, 9))};
    Opened opened;
};

// --- backup and compaction ---------------------------------------------------

TEST_F(Start, WithoutTheWorkingFileTheCopyFailsAndTheProgramEnds) {
    // Also when the configuration file names another working database, which stays untouched.
    for (bool otherWorkingDb : {false, true}) {
        SCOPED_TRACE(otherWorkingDb ? "brovenal.ini names other.mdb" : "no brovenal.ini");
        // Each pass has its own folder and dialogs, so a report or backup folder left by the first
        // pass cannot satisfy the checks of the second.
        ProgramFolder f;
        ScriptedDialogs d;
        QByteArray other;
        if (otherWorkingDb) {
            ASSERT_TRUE(QFile::copy(BROVENAL_SHIPPED_DB, f.path("other.mdb")));
            other = f.readBytes("other.mdb");
            writeFile(f.path("brovenal.ini"), fileConnectionString(f.path("other.mdb")).toUtf8() + "\r\n");
        }
        d.expectWith([](const Message& m) {
            EXPECT_TRUE(m.text.contains("ShopTmp.mdb")) << m.text.toStdString();
            EXPECT_EQ(m.buttons, Buttons::OK);
            EXPECT_EQ(m.icon, Icon::None);
            return Answer::OK;
        });
        d.expect(Message{kCannotCompact, "", Buttons::OK, Icon::None}, Answer::OK);
        Opened o;
        // The end of the program reaches the test as an exception, which makes it possible to look
        // at the files and connections afterwards.
        EXPECT_THROW(core::Main(o.fronts()), ProgramEnded);

        EXPECT_EQ(o.cashier + o.restaurant, 0);
        EXPECT_FALSE(LocalConnection().isOpen());
        EXPECT_FALSE(QFileInfo::exists(f.path("ShopTmp.mdb")));
        // The backup folder is made before the copy is tried, so it remains, but empty.
        EXPECT_TRUE(QFileInfo(f.path("backup")).isDir());
        EXPECT_TRUE(QDir(f.path("backup")).isEmpty());
        QByteArray r = f.readBytes("err_report.txt");
        // Err1 marks a failure before a backup exists. The tests where the compaction itself
        // fails, with the backup already made, look for Err2 instead.
        EXPECT_TRUE(r.contains("Where:\tFirstPath: CompactDatabase - Err1: \r\nWhat:\t(53) ")) << r.toStdString();
        if (otherWorkingDb) {
            EXPECT_EQ(f.readBytes("other.mdb"), other);
        }
    }
}

TEST_F(Start, AFailingCompactionKeepsTheWorkingFileAndEnds) {
    installShop();
    const QByteArray before = folder.readBytes("ShopTmp.mdb");
    const QString source = folder.path("ShopTmp.mdb");
    // This compactor leaves half a file at the target and then throws, the worst moment for a
    // failure. It reads from the backup and writes to a name other than the working file's, so the
    // working file is still whole when it gives up.
    core::workstation().compactor = ([&](const QString& from, const QString& to) {
        // The working file is never missing, not even while the compaction runs.
        EXPECT_EQ(folder.readBytes("ShopTmp.mdb"), before);
        EXPECT_NE(QFileInfo(to).absoluteFilePath(), QFileInfo(source).absoluteFilePath());
        EXPECT_EQ(from, core::BackupFilePath());
        writeFile(to, "half a database");
        throw platform::Error(platform::errnum::DEVICE_IO, "Диск переполнен");
    });
    // The error's own description comes first, then the general message from the start.
    dialogs.expect(Message{"Диск переполнен", "", Buttons::OK, Icon::None}, Answer::OK);
    dialogs.expect(kCannotCompact);
    EXPECT_THROW(core::Main(opened.fronts()), ProgramEnded);

    EXPECT_EQ(opened.cashier + opened.restaurant, 0);
    EXPECT_EQ(folder.readBytes("ShopTmp.mdb"), before);
    // The pattern also matches names that merely begin with ShopTmp, so a half-written target left
    // beside the working file would show up here.
    EXPECT_EQ(QDir(folder.path()).entryList({"ShopTmp*"}, QDir::Files), QStringList{"ShopTmp.mdb"});
    EXPECT_EQ(backups(), QStringList{"ShopTmp_2024-03-01_08-05-09.mdb"});
    EXPECT_EQ(folder.readBytes("backup/ShopTmp_2024-03-01_08-05-09.mdb"), before);
    EXPECT_TRUE(report().contains("Where:\tFirstPath: CompactDatabase - Err2: \r\nWhat:\t(57) "));
}

TEST_F(Start, EveryStartKeepsACopyAndCompactsTheWorkingFile) {
    installShop();
    // Free pages for the compaction to drop.
    folder.exec("ShopTmp.mdb",
                "create table junk (x); with recursive n(i) as (select 1 union all select i+1 from n where i<500) "
                "insert into junk select randomblob(2000) from n; drop table junk;");
    // 500 rows of 2000 random bytes add about 1,000,000 bytes, and after the drop their pages stay
    // in the file unused. The compacted file has to fall below a quarter of this size, while the
    // backup keeps it in full.
    const qint64 bloated = QFileInfo(folder.path("ShopTmp.mdb")).size();
    // A target left over from an interrupted start has to be replaced; it must neither stop the
    // compaction nor survive it.
    writeFile(folder.path("ShopTmp.mdb.compact"), "left by a start that crashed");

    ASSERT_TRUE(core::CompactDatabase());
    EXPECT_EQ(QDir::cleanPath(core::BackupFilePath()), folder.path("backup/ShopTmp_2024-03-01_08-05-09.mdb"));
    EXPECT_LT(QFileInfo(folder.path("ShopTmp.mdb")).size(), bloated / 4);
    EXPECT_EQ(QFileInfo(core::BackupFilePath()).size(), bloated);

    // 3602 seconds after 08:05:09 is 09:05:11, the very time set again below. Three compactions
    // therefore leave two backups, the third taking the name of the second.
    clock.clock().advance(3600 + 2);
    ASSERT_TRUE(core::CompactDatabase());
    clock.clock().set(QDateTime(QDate(2024, 3, 1), QTime(9, 5, 11)));  // the same second again: replaced
    ASSERT_TRUE(core::CompactDatabase());
    EXPECT_EQ(backups(), (QStringList{"ShopTmp_2024-03-01_08-05-09.mdb", "ShopTmp_2024-03-01_09-05-11.mdb"}));
    EXPECT_FALSE(QFileInfo::exists(folder.path("ShopTmp.mdb.compact")));

    // The compacted file is the working database with its settings.
    folder.openLocal();
    EXPECT_EQ(stored("name_my_firm").toString(), "Магазин «Колосок»");
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// --- the configuration file --------------------------------------------------

TEST_F(Start, TheConfigurationFileNamesTheWorkingDatabase) {
    // The first line that is no comment decides. In the last case that line is empty, so the valid
    // string on the line after it is not reached and the start fails just as it does with an empty
    // file.
    struct Case {
        const char* name;
        const char* fileName;
        QByteArray content;  // "%1": the connection string of other.mdb
        bool opens;
    } cases[] = {
        {"comments then a string", "brovenal.ini", "# working database\r\n#\r\n%1  \r\n# after\r\n", true},
        {"name in other letter case", "BROVENAL.INI", "%1", true},
        {"only comments", "brovenal.ini", "# one\r\n# two\r\n", false},
        {"empty", "brovenal.ini", "", false},
        {"first non-comment line empty", "brovenal.ini", "# one\r\n\r\n%1\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder f;
        ScriptedDialogs d;
        // ShopTmp.mdb is needed even though the configuration names other.mdb, because backup and
        // compaction work on ShopTmp.mdb.
        f.installShippedWorkingDb();
        f.installBackOffice();
        ASSERT_TRUE(QFile::copy(BROVENAL_SHIPPED_DB, f.path("other.mdb")));
        // The changed firm name tells the two databases apart once one of them is open.
        f.exec("other.mdb", "update settings set name_my_firm='другая', path_to_database=" +
                                sqlText(fileConnectionString(f.path("db_gate.mdb"))));
        const QString line = fileConnectionString(f.path("other.mdb")) + "  ";  // taken whole, blanks too
        writeFile(f.path(c.fileName), QString::fromUtf8(c.content).replace("%1", fileConnectionString(f.path("other.mdb"))).toUtf8());

        Opened o;
        if (c.opens) {
            core::Main(o.fronts());
            EXPECT_EQ(o.cashier, 1);
            EXPECT_EQ(LocalConnection().filePath(), f.path("other.mdb"));
            // Of the cases that open, just the first has two blanks behind its string. They must
            // still be there in the connection string, which shows that the line is not trimmed.
            if (c.content.contains("  ")) {
                EXPECT_EQ(LocalConnection().connectionString(), line);
            }
            EXPECT_EQ(core::OpenStatic("select name_my_firm from settings", LocalConnection()).value(0), "другая");
        } else {
            d.expect(Message{"Ошибка чтения конфигурационного файла", "", Buttons::OK, Icon::None}, Answer::OK);
            EXPECT_THROW(core::Main(o.fronts()), ProgramEnded);
            EXPECT_EQ(o.cashier + o.restaurant, 0);
            EXPECT_FALSE(LocalConnection().isOpen());
        }
        EXPECT_TRUE(d.done());
    }
}

TEST_F(Start, WithoutConfigurationFileTheWorkingDatabaseIsShopTmp) {
    installShop();
    core::Main(opened.fronts());
    // The whole default string is compared, so a change in its wording or in the order of its
    // items fails here.
    EXPECT_EQ(LocalConnection().connectionString(),
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder.path() + "/ShopTmp.mdb;Persist Security Info=0");
    EXPECT_TRUE(MainConnection().isOpen());
    EXPECT_EQ(opened.cashier, 1);
    // The help file is set on the way to the cashier window; the restaurant start further down
    // leaves it empty.
    EXPECT_EQ(core::AppHelpFile(), folder.path() + "/rivudevaruri.chm");
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// --- the db_gate rule --------------------------------------------------------

const QString kOtherDbGate = R"(Provider=Microsoft.Jet.OLEDB.4.0;Data Source=D:\Base\DB_GATE.MDB;Persist Security Info=False)";

// The stored string names DB_GATE.MDB in capitals on another drive and is still recognized. With
// the marker file present, the start connects the db_gate.mdb of its own folder, stores that
// string and removes the marker.
TEST_F(Start, TheDbGateRuleConnectsTheFileBesideTheProgramOnce) {
    installShop(kOtherDbGate);
    // An empty file will do: its presence counts, not its content.
    writeFile(folder.path("db_gate.ini"), "");
    const QString dbGate = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder.path() +
                           "/db_gate.mdb;Persist Security Info=False;Jet OLEDB:Database Password=bilo47t";

    core::Main(opened.fronts());
    EXPECT_EQ(opened.cashier, 1);
    EXPECT_EQ(MainConnection().connectionString(), dbGate);
    EXPECT_TRUE(MainConnection().isOpen());
    EXPECT_EQ(stored("path_to_database").toString(), dbGate);
    EXPECT_FALSE(QFileInfo::exists(folder.path("db_gate.ini")));

    // A second start finds no marker: the stored string stays as it is, even
    // when the workstation's password has changed meanwhile.
    restart();
    // If the rule ran again it would build the string with this other password, so an unchanged
    // stored string proves that it did not.
    writeFile(folder.path("brovenal.conf"), "[General]\r\ndbGatePassword=changed\r\n");
    core::Main(opened.fronts());
    EXPECT_EQ(opened.cashier, 2);
    EXPECT_EQ(stored("path_to_database").toString(), dbGate);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(Start, TheDbGateRuleKeepsAnExchangeFolderThatExists) {
    QDir().mkpath(folder.path("exchange"));
    struct Case {
        const char* name;
        QVariant output;  // Null: an SQL Null
        QString want;
    } cases[] = {
        {"existing folder", folder.path("exchange"), folder.path("exchange")},
        {"missing folder", R"(D:\grr\)", folder.path() + "/grr/"},
        {"empty", QString(""), folder.path() + "/grr/"},
        {"Null", QVariant(), folder.path() + "/grr/"},
    };
    folder.installShippedWorkingDb();
    folder.openLocal();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bound parameters let the same statement store an empty text and an SQL Null, which are
        // separate cases here.
        LocalConnection().execute("update settings set path_to_database=?, path_to_output=?", {kOtherDbGate, c.output});
        // Written anew in each pass, because applying the rule removes it. PathToMyBase() is
        // called directly, so the rule is tested without a full start.
        writeFile(folder.path("db_gate.ini"), "any content");
        EXPECT_TRUE(core::PathToMyBase().endsWith("/db_gate.mdb;Persist Security Info=False;Jet OLEDB:Database Password=bilo47t"));
        EXPECT_EQ(stored("path_to_output").toString(), c.want);
        EXPECT_FALSE(QFileInfo::exists(folder.path("db_gate.ini")));
    }
    EXPECT_FALSE(QFileInfo::exists(folder.path("grr")));  // the start never makes it
}

TEST_F(Start, TheDbGatePasswordIsASettingOfTheWorkstation) {
    folder.installShippedWorkingDb();
    folder.openLocal();
    writeFile(folder.path("brovenal.conf"), "[General]\ndbGatePassword=s3cret\n");
    writeFile(folder.path("db_gate.ini"), "");
    EXPECT_TRUE(core::PathToMyBase().endsWith(";Jet OLEDB:Database Password=s3cret"));

    // A string that names another back office leaves the rule and the marker alone.
    const QString server = "Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=shop";
    LocalConnection().execute("update settings set path_to_database=?", {server});
    // The call above has used up the first marker. This one has to survive, which shows that the
    // rule was left out and not merely that its result was thrown away.
    writeFile(folder.path("db_gate.ini"), "");
    EXPECT_EQ(core::PathToMyBase(), server);
    EXPECT_TRUE(QFileInfo::exists(folder.path("db_gate.ini")));
}

// --- the front end -----------------------------------------------------------

TEST_F(Start, TheSettingsChooseTheFrontEnd) {
    // The choice is restaurant for 1 and cashier for 0, Null and a missing row. The case without a
    // row stands last because the updates of the others would then change nothing.
    struct Case {
        const char* name;
        const char* sql;
        bool restaurant;
    } cases[] = {
        {"program_type Null", "update settings set program_type=NULL", false},
        {"program_type 0", "update settings set program_type=0", false},
        {"program_type 1", "update settings set program_type=1", true},
        {"no settings row", "delete from settings", false},
    };
    folder.installShippedWorkingDb();
    folder.openLocal();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalConnection().execute(c.sql);
        EXPECT_EQ(core::TypeOfProgram(), c.restaurant);
    }
    EXPECT_TRUE(dialogs.shown.isEmpty());

    // Settings that cannot be read: the error, its report, and the cashier window.
    LocalConnection().execute("drop table settings");
    // The wording comes from the engine, so just the icon is checked.
    dialogs.expectWith([](const Message& m) {
        EXPECT_EQ(m.icon, Icon::None);
        return Answer::OK;
    });
    EXPECT_FALSE(core::TypeOfProgram());
    EXPECT_TRUE(report().contains("Where:\tFirstPath: TypeOfProgram \r\n"));
}

TEST_F(Start, TheRestaurantModeOpensTheTouchWindow) {
    installShop();
    setWorking("program_type", "1");
    core::Main(opened.fronts());
    EXPECT_EQ(opened.restaurant, 1);
    EXPECT_EQ(opened.cashier, 0);
    EXPECT_TRUE(core::AppHelpFile().isEmpty());
}

TEST_F(Start, AFailedUpgradeEndsTheProgram) {
    installShop();
    // SQLite compares column names without regard to case, so Margin_Left takes the place of
    // margin_left and a second column of either spelling is refused. That is enough to make the
    // structure upgrade fail.
    folder.exec("ShopTmp.mdb", "alter table settings drop column margin_left; alter table settings add column Margin_Left INT;");
    dialogs.expectWith([](const Message& m) { return Answer::OK; });  // the engine's own words
    dialogs.expect("Невозможно обновить структуру базы данных.");
    EXPECT_THROW(core::Main(opened.fronts()), ProgramEnded);
    EXPECT_EQ(opened.cashier + opened.restaurant, 0);
    // The upgrade comes before the back office is connected, so a failure there leaves the main
    // connection closed.
    EXPECT_FALSE(MainConnection().isOpen());
}

// --- an unreachable back office ----------------------------------------------

TEST_F(Start, AnUnreachableBackOfficeIsEditedStoredAndTheProgramEnds) {
    const QString missing = fileConnectionString(folder.path("gone.mdb")) + ";Jet OLEDB:Database Password=topsecret";
    installShop(missing);
    QString description;
    // Opening the same string beforehand yields the engine's own words for this failure, which the
    // program has to quote inside its warning. Taking them from a probe spares the test a fixed
    // copy of the engine's text.
    try {
        platform::db::Connection probe;
        probe.open(missing);
    } catch (const platform::Error& e) {
        description = e.description();
    }
    const QString warning =
        "При попытке подключения к БД приложение вернуло ошибку: \r\n" + description +
        "\r\n\r\nОтсутствие подключения к источнику данных может быть вызвано следующими причинами:\r\n"
        "1. Путь к БД либо имя БД указаны неверно. Возможно, это первый запуск приложения.\r\n"
        "2. Отсутствует физическое сетевое подключение к источнику данных.\r\n\r\n"
        "Пожалуйста, убедитесь в надежности и стабильности работы сетевого подключения к серверу, а также проверьте "
        "настройки подключения к источнику данных в следующей форме. Для перехода к форме с настройками закройте это "
        "окно.";
    dialogs.expect(Message{warning, "Brovenal", Buttons::OK, Icon::Exclamation}, Answer::OK);
    int edits = 0;
    // Stands in for the dialog: it receives the string that failed, changes it in place and
    // returns true to accept it. The count shows that the dialog is opened once and not again
    // until the connection works.
    core::workstation().editConnectionString = [&](QString& s) {
        ++edits;
        EXPECT_EQ(s, missing);
        s = fileConnectionString(folder.path("db_gate.mdb")) + ";Jet OLEDB:Database Password=topsecret";
        return true;
    };
    // The start ends even though the edited string would work; the new string takes effect at the
    // next start.
    EXPECT_THROW(core::Main(opened.fronts()), ProgramEnded);
    EXPECT_EQ(opened.cashier + opened.restaurant, 0);
    EXPECT_EQ(edits, 1);
    const QString edited = fileConnectionString(folder.path("db_gate.mdb")) + ";Jet OLEDB:Database Password=topsecret";
    // The local connection is still open after the exception, so the stored value can be read
    // without another start.
    EXPECT_EQ(stored("path_to_database").toString(), edited);
    EXPECT_FALSE(report().contains("topsecret"));

    // The next start uses the stored string.
    restart();
    core::Main(opened.fronts());
    EXPECT_EQ(opened.cashier, 1);
    EXPECT_EQ(MainConnection().connectionString(), edited);
    EXPECT_TRUE(MainConnection().isOpen());
}

// --- the connection string made from the dialog's fields --------------------

TEST(ConnectionFields, BuildTheStringInPlace) {
    const QString odd = "Provider=Microsoft.Jet.OLEDB.4.0; Data Source = /x/y.mdb ;Mode=Share Deny None;"
                        "Jet OLEDB:Database Password=abc";
    const QString server = "Provider=SQLOLEDB.1;Password=pw;User ID=sa;Initial Catalog=shop;Data Source=srv";
    // The values stand in this order: whether a server is meant, the file's path and password,
    // then server, database, user and password.
    core::ConnectionFields oddFile{false, "/x/y.mdb", "abc", {}, {}, {}, {}};
    // Only the path differs, so just the value between its equals sign and the semicolon may
    // change. The blanks around the key stay, while those around the old value go with it.
    core::ConnectionFields moved = oddFile;
    moved.filePath = "/z.mdb";
    // Going from a file to a server starts a new string: Mode, the path and the file's password of
    // the old one are not carried over.
    core::ConnectionFields toServer{true, "/x/y.mdb", "abc", "srv", "shop", "sa", "pw"};
    // An empty password removes its item altogether, and the other items keep their order.
    core::ConnectionFields serverNoPassword{true, {}, {}, "srv", "shop", "sa", {}};
    // An original that is empty or holds just blanks counts as none: the string is built from the
    // fields, and empty fields add no item.
    struct Case {
        QString original;
        core::ConnectionFields fields;
        QString want;
    } cases[] = {
        {odd, oddFile, odd},  // unchanged fields keep it byte for byte
        {odd, moved, "Provider=Microsoft.Jet.OLEDB.4.0; Data Source =/z.mdb;Mode=Share Deny None;"
                     "Jet OLEDB:Database Password=abc"},
        {odd, toServer, "Provider=SQLOLEDB.1;Persist Security Info=False;Data Source=srv;Initial Catalog=shop;"
                        "User ID=sa;Password=pw"},
        {server, serverNoPassword, "Provider=SQLOLEDB.1;User ID=sa;Initial Catalog=shop;Data Source=srv"},
        {"", core::ConnectionFields{false, "/a.mdb", {}, {}, {}, {}, {}},
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a.mdb;Persist Security Info=False"},
        {"  ", core::ConnectionFields{true, {}, {}, "s", {}, {}, {}},
         "Provider=SQLOLEDB.1;Persist Security Info=False;Data Source=s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::BuildConnectionString(c.original, c.fields).toStdString(), c.want.toStdString())
            << c.original.toStdString();
}

// The server page's string opens as the server layer reads it, whatever the
// fields hold, and is read back into the same fields.
TEST(ConnectionFields, TheServerPagesStringIsReadBackWhole) {
    // Besides a plain one, these hold what could break the string apart: separators, both kinds of
    // quotes, and blanks at the ends that would be lost without quoting.
    const QString passwords[] = {"pw", "a;b", "\"q\"", " blanks ", "x'y;"};
    for (const QString& pw : passwords) {
        SCOPED_TRACE(pw.toStdString());
        // The server field packs three things into one: srv\SHOP,1500 has to come back as host
        // srv, instance SHOP and port 1500.
        core::ConnectionFields f{true, {}, {}, "srv\\SHOP,1500", "Магазин", "kassa", pw};
        const QString s = core::BuildConnectionString({}, f);
        const platform::db::ServerLogin l = platform::db::parseServerString(s);
        EXPECT_EQ(l.password, pw);
        EXPECT_EQ(l.user, "kassa");
        EXPECT_EQ(l.database, "Магазин");
        EXPECT_EQ(l.host, "srv");
        EXPECT_EQ(l.instance, "SHOP");
        EXPECT_EQ(l.port, 1500);
        // Two readers take the string apart, the server login parser and the general item lookup.
        // Both have to undo the quoting in the same way.
        EXPECT_EQ(platform::db::Connection::connectionStringItem(s, "Password"), pw);
        EXPECT_TRUE(core::MaskPasswords(s).endsWith(";Password=***")) << core::MaskPasswords(s).toStdString();
        // Editing another field keeps the password.
        f.user = "sa";
        // Now the finished string is the original, so the changed user is put into it and the
        // quoted password has to come through a second pass unharmed.
        EXPECT_EQ(platform::db::parseServerString(core::BuildConnectionString(s, f)).password, pw);
    }
}

TEST(StartMaskPasswords, HidesEveryPasswordValue) {
    // A key counts when it ends in the password word, so MyPassword is masked and Pwdx is not. An
    // unquoted value ends at a semicolon or line end, a quoted or braced one at its closing sign,
    // with a doubled sign belonging to the value. An empty value stays empty, and text without
    // such a key is returned as it was.
    struct {
        QString text, want;
    } cases[] = {
        {"Provider=X;Data Source=a.mdb;Jet OLEDB:Database Password=bilo47t;Mode=1",
         "Provider=X;Data Source=a.mdb;Jet OLEDB:Database Password=***;Mode=1"},
        {"Provider=SQLOLEDB.1;Password=pw;User ID=sa", "Provider=SQLOLEDB.1;Password=***;User ID=sa"},
        {"DSN=shop;PWD=x", "DSN=shop;PWD=***"},
        {"password = secret", "password = ***"},
        {"failed: Password=abc\r\nnext line", "failed: Password=***\r\nnext line"},
        {"Persist Security Info=False;Password=", "Persist Security Info=False;Password="},
        {"Password=\"a;b\"\"c\";User ID=sa", "Password=***;User ID=sa"},
        {"User ID=sa;password='x;y'", "User ID=sa;password=***"},
        {"UID=sa;PWD={a;b}}c};TDS_Version=7.4", "UID=sa;PWD=***;TDS_Version=7.4"},
        {"Не удается найти файл '/a/b.mdb'.", "Не удается найти файл '/a/b.mdb'."},
        // Quoted and braced values are one value, separators inside included.
        {"Password=\"a;b\";User ID=sa", "Password=***;User ID=sa"},
        {"Password='a;b''c';Mode=1", "Password=***;Mode=1"},
        {"Password=\"a\"\";b\";Mode=1", "Password=***;Mode=1"},
        {"DSN=x;PWD={a;b}}c};UID=u", "DSN=x;PWD=***;UID=u"},
        {"Jet OLEDB:New Database Password=\"x;y\"", "Jet OLEDB:New Database Password=***"},
        {"MyPassword=abc;Pwdx=1", "MyPassword=***;Pwdx=1"},
        // An unclosed quote hides everything after it.
        {"Password=\"a;b;Mode=1\r\nnext", "Password=***"},
    };
    for (const auto& c : cases) EXPECT_EQ(core::MaskPasswords(c.text), c.want) << c.text.toStdString();
}

}  // namespace

// --- one running program, the engine's lock, damaged files, attributes ------

namespace {

// lstat does not follow a symbolic link, so for a link this gives the number of the link itself. A
// missing file gives 0. A changed number means that another file has taken the name, which
// comparing content alone would not show.
ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Opens a connection of its own, apart from the program's, so it sees what is really committed
// under that name. The result is the first column of the first row.
qint64 count(const QString& file, const QString& sql) {
    platform::db::Connection c;
    c.open(fileConnectionString(file));
    platform::db::Recordset rs;
    rs.open(sql, c);
    return rs.value(0).toLongLong();
}

// Another program on the working file: the engine's shell, fed line by line.
class OtherProcess {
public:
    // Error messages are merged into the normal output, so a failing statement shows up in the
    // text that run() prints when it gives up.
    explicit OtherProcess(const QString& file) {
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start("sqlite3", {"-batch", file});
        EXPECT_TRUE(p.waitForStarted());
    }
    // Ends the shell if a test left early; after kill() or quit() there is nothing to do.
    ~OtherProcess() {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
        }
    }
    // Runs SQL and waits until the shell has done it.
    void run(const QByteArray& sql) {
        // The marker is selected after the statement, so seeing it means the shell has got that
        // far. Its number rises with each call because out keeps the earlier output, where an
        // unnumbered marker would be found at once.
        p.write(sql + "\nselect 'done-" + QByteArray::number(++n) + "';\n");
        const QByteArray mark = "done-" + QByteArray::number(n);
        while (!out.contains(mark) && p.waitForReadyRead(20000)) out += p.readAll();
        ASSERT_TRUE(out.contains(mark)) << out.toStdString();
    }
    // Gives the shell no chance to roll back or tidy up, so its journal or log stays on disk as
    // after a crash.
    void kill() {
        p.kill();
        p.waitForFinished();
    }
    // The orderly way out: the shell closes the database itself before it ends.
    void quit() {
        p.write(".quit\n");
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished());
    }
    QProcess p;
    QByteArray out;
    int n = 0;
};

// A write transaction of the other process, larger than its page cache, so
// that uncommitted pages are already in the file.
const QByteArray kSpillingWrite =
    "pragma cache_size=10; begin; with recursive n(i) as (select 1 union all select i+1 from n where i<3000) "
    "insert into list_arh (nakl_number, tovar_name) select 900, hex(randomblob(300)) from n;";

}  // namespace

TEST_F(Start, ASecondStartLeavesTheRunningOnesDatabaseAlone) {
    installShop();
    ASSERT_TRUE(core::CompactDatabase());  // the running program's own start
    const QString working = folder.path("ShopTmp.mdb");
    // Remembered to show that the refused start adds no backup.
    const QStringList copies = backups();
    // The running program: the lock and its connection.
    core::InstanceLock running;
    ASSERT_EQ(running.take(working), core::InstanceLock::Result::Taken);
    platform::db::Connection runningDb;
    runningDb.open(fileConnectionString(working));
    const ino_t inode = inodeOf(working);

    // A minute later a backup would get a name of its own. Without this step one made by mistake
    // would replace the existing copy and the list of names would look the same.
    clock.clock().advance(60);
    dialogs.expect(Message{"Программа уже запущена!", "Brovenal", Buttons::OK, Icon::None}, Answer::OK);
    EXPECT_THROW(core::Main(opened.fronts()), ProgramEnded);
    EXPECT_EQ(opened.cashier + opened.restaurant, 0);
    EXPECT_EQ(backups(), copies);
    EXPECT_EQ(inodeOf(working), inode);
    EXPECT_FALSE(QFileInfo::exists(working + ".compact"));
    EXPECT_FALSE(LocalConnection().isOpen());
    // The running connection writes, and the next line reads by name through a new one. If the
    // second start had put another file under the name, this row would have gone into the old file
    // and could not be found there.
    EXPECT_EQ(runningDb.execute("update settings set name_my_firm='после второго запуска'"), 1);
    EXPECT_EQ(count(working, "select count(*) from settings where name_my_firm='после второго запуска'"), 1);
    EXPECT_TRUE(dialogs.done());

    // Once the running program has ended, a start goes through, and holds the
    // lock itself: the cashier window's own test finds no other instance.
    runningDb.close();
    // Both the connection and the lock have to be given up first, as they would be when a program
    // ends.
    running.release();
    core::Main(opened.fronts());
    EXPECT_EQ(opened.cashier, 1);
    EXPECT_FALSE(core::PrevInstance());
    core::InstanceLock third;
    // The lock also keeps out another InstanceLock of the same process, which is why a single test
    // can play both programs.
    EXPECT_EQ(third.take(working), core::InstanceLock::Result::HeldElsewhere);
}

TEST_F(Start, AKilledProgramLeavesNoStaleLock) {
    installShop();
    const QString working = folder.path("ShopTmp.mdb");
    QProcess holder;  // a running program in another process
    // With --no-fork, flock turns into the shell instead of starting it as a child, and exec turns
    // the shell into sleep. The lock therefore belongs to the process that holder.kill() hits, and
    // no child is left holding it.
    holder.start("flock", {"--exclusive", "--no-fork", core::InstanceLock::lockFileOf(working), "sh", "-c",
                          "echo held; exec sleep 60"});
    // "held" is printed once the lock is taken, so the start below cannot get in ahead of it.
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    dialogs.expect(Message{"Программа уже запущена!", "Brovenal", Buttons::OK, Icon::None}, Answer::OK);
    EXPECT_THROW(core::Main(opened.fronts()), ProgramEnded);
    // The lock is tested before any file work: not even the backup folder has been made.
    EXPECT_FALSE(QFileInfo::exists(folder.path("backup")));

    // The system drops the lock when its holder dies, so the next start gets through without any
    // cleaning up.
    holder.kill();
    holder.waitForFinished();
    core::Main(opened.fronts());
    EXPECT_EQ(opened.cashier, 1);
    EXPECT_EQ(backups().size(), 1);
}

TEST_F(Start, AWriterHoldingTheWorkingFileStopsTheStartWithTheFileUntouched) {
    installShop();
    const QString working = folder.path("ShopTmp.mdb");
    folder.exec("ShopTmp.mdb", "insert into list_arh (nakl_number, tovar_name) values (1, 'проведено')");
    const QByteArray committed = folder.readBytes("ShopTmp.mdb");
    OtherProcess writer(working);
    // 3000 rows of 600 characters make about 1.8 million, far more than a cache of 10 pages can
    // hold, so SQLite has to write uncommitted pages into the file.
    writer.run(kSpillingWrite);
    const QByteArray spilled = folder.readBytes("ShopTmp.mdb");
    // Checks the setup itself: if the file had not changed yet, the test would not cover a copy
    // taken in the middle of a transaction.
    ASSERT_NE(spilled, committed) << "the writer's pages are in the file";
    const ino_t inode = inodeOf(working);

    dialogs.expectWith([](const Message& m) {
        EXPECT_TRUE(m.text.contains("занята другим процессом")) << m.text.toStdString();
        return Answer::OK;
    });
    // The lock is found before anything is copied, hence Err1, no backup and the same file with
    // the same bytes, uncommitted pages included.
    EXPECT_FALSE(core::CompactDatabase());
    EXPECT_TRUE(report().contains("Where:\tFirstPath: CompactDatabase - Err1: \r\nWhat:\t(3218) "));
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_EQ(inodeOf(working), inode);
    EXPECT_EQ(folder.readBytes("ShopTmp.mdb"), spilled);
    EXPECT_FALSE(QFileInfo::exists(working + ".compact"));

    // After the rollback just the row committed at the beginning is left, so the refused start has
    // not disturbed the writer's journal.
    writer.run("rollback;");
    writer.quit();
    EXPECT_EQ(count(working, "select count(*) from list_arh"), 1);
}

TEST_F(Start, ACrashedWritersJournalIsRolledBackBeforeTheBackup) {
    installShop();
    const QString working = folder.path("ShopTmp.mdb");
    folder.exec("ShopTmp.mdb", "insert into list_arh (nakl_number, tovar_name) values (1, 'проведено')");
    {
        OtherProcess writer(working);
        writer.run(kSpillingWrite);
        writer.kill();  // mid-transaction: a hot journal stays beside the file
    }
    // Without the journal there would be nothing to roll back and the test would pass for the
    // wrong reason.
    ASSERT_TRUE(QFileInfo::exists(working + "-journal"));

    ASSERT_TRUE(core::CompactDatabase());
    // The backup alone, without any journal, and the compacted file hold the committed rows.
    EXPECT_FALSE(QFileInfo::exists(core::BackupFilePath() + "-journal"));
    // The old file and the new one are both checked: one committed row, none of the 3000 others,
    // and SQLite's own quick check, which gives a single row "ok" for a sound file.
    for (const QString& file : {core::BackupFilePath(), working}) {
        EXPECT_EQ(count(file, "select count(*) from list_arh"), 1) << file.toStdString();
        EXPECT_EQ(count(file, "select count(*) from pragma_quick_check where quick_check='ok'"), 1);
    }
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(Start, RowsCommittedIntoAWriteAheadLogAreFoldedInBeforeTheBackup) {
    installShop();
    const QString working = folder.path("ShopTmp.mdb");
    {
        OtherProcess writer(working);
        // Turning automatic checkpoints off keeps the committed row in the log, out of the
        // database file. The second insert is left uncommitted and must appear in neither result.
        writer.run("pragma journal_mode=wal; pragma wal_autocheckpoint=0;"
                   "insert into list_arh (nakl_number, tovar_name) values (1, 'в журнале');"
                   "begin; insert into list_arh (nakl_number, tovar_name) values (2, 'не проведено');");
        // A normal exit would fold the log into the file as the last connection closes; killing
        // the shell leaves that to the start.
        writer.kill();
    }
    // Makes sure that the log really holds something before the start has to deal with it.
    ASSERT_GT(QFileInfo(working + "-wal").size(), 0);

    ASSERT_TRUE(core::CompactDatabase());
    // The backup alone holds the committed row: it has no log of its own.
    EXPECT_FALSE(QFileInfo::exists(core::BackupFilePath() + "-wal"));
    for (const QString& file : {core::BackupFilePath(), working}) {
        EXPECT_EQ(count(file, "select count(*) from list_arh"), 1) << file.toStdString();
        EXPECT_EQ(count(file, "select count(*) from list_arh where tovar_name='в журнале'"), 1) << file.toStdString();
    }
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(Start, NoOtherProcessWritesTheWorkingFileUntilTheCompactedOneTakesItsName) {
    installShop();
    const QString working = folder.path("ShopTmp.mdb");
    int attempts = 0;
    // The compactor runs between the backup and the change of names, so it is the place to try a
    // write from outside. The shell has to fail with a "locked" error; a plain copy then stands in
    // for the compaction so that the start can finish.
    core::workstation().compactor = [&](const QString& from, const QString& to) {
        QProcess other;
        other.setProcessChannelMode(QProcess::MergedChannels);
        other.start("sqlite3", {"-batch", working, "insert into list_arh (nakl_number) values (7)"});
        ASSERT_TRUE(other.waitForFinished());
        // Counted inside the compactor, so the check for 1 below also proves that the attempt was
        // made at all.
        ++attempts;
        EXPECT_NE(other.exitCode(), 0);
        EXPECT_TRUE(other.readAll().contains("locked"));
        ASSERT_TRUE(QFile::copy(from, to));
    };
    ASSERT_TRUE(core::CompactDatabase());
    EXPECT_EQ(attempts, 1);
    // The row must not turn up under the working name either, where it would be if the write had
    // slipped in.
    EXPECT_EQ(count(working, "select count(*) from list_arh where nakl_number=7"), 0);
}

TEST_F(Start, ADamagedWorkingFileIsRefusedAndReadsOfItAskNothing) {
    // A changed byte in the settings row, one in an archive record, and a file that is no database.
    for (const char* table : {"settings", "list_arh", ""}) {
        SCOPED_TRACE(table);
        ProgramFolder f;
        ScriptedDialogs d;
        f.installShippedWorkingDb();
        f.installBackOffice();
        f.exec("ShopTmp.mdb", "update settings set path_to_database=" + sqlText(fileConnectionString(f.path("db_gate.mdb"))) +
                                  "; insert into list_arh (nakl_number, tovar_name) values (1, 'архив')");
        // An empty table name stands for the file that is no database at all; the other two cases
        // damage the first record of the named table.
        const bool garbage = !*table;
        if (garbage)
            writeFile(f.path("ShopTmp.mdb"), QByteArray(8192, 'x'));
        else
            damageFirstRecord(f.path("ShopTmp.mdb"), table);
        const QByteArray damaged = f.readBytes("ShopTmp.mdb");

        // Named as damaged, by its own name, not by the compaction's file.
        const QString named = "Файл базы данных '" + QDir::toNativeSeparators(f.path("ShopTmp.mdb")) +
                              "' поврежден или не является базой данных.";
        d.expect(Message{named, "", Buttons::OK, Icon::None}, Answer::OK);
        d.expect(kCannotCompact);
        Opened o;
        EXPECT_THROW(core::Main(o.fronts()), ProgramEnded);
        EXPECT_EQ(o.cashier + o.restaurant, 0);
        EXPECT_EQ(f.readBytes("ShopTmp.mdb"), damaged);
        // The backup is made before the damage is noticed, so one copy exists and is as damaged as
        // the working file, byte for byte.
        EXPECT_EQ(QDir(f.path("backup")).entryList(QDir::Files).size(), 1);
        EXPECT_EQ(f.readBytes("backup/ShopTmp_2024-03-01_08-05-09.mdb"), damaged);
        EXPECT_EQ(QDir(f.path()).entryList({"ShopTmp*"}, QDir::Files), QStringList{"ShopTmp.mdb"});
        // The report is written in code page 1251, so the Russian text has to be encoded the same
        // way before it can be found in the raw bytes.
        EXPECT_TRUE(f.readBytes("err_report.txt")
                        .contains("Where:\tFirstPath: CompactDatabase - Err2: \r\nWhat:\t(3049) " + platform::text::encode1251(named)));
        EXPECT_TRUE(d.done());
        // The remaining checks open the database and read rows, which needs a file that still is
        // one.
        if (garbage) continue;

        // Reading the damaged rows is a plain failed read: no question to reconnect.
        f.openLocal();
        // The failed read gives a closed recordset. The connection stays open and keeps the number
        // for damage, so the fault is not taken for a lost connection.
        EXPECT_FALSE(core::OpenStatic(QString("select * from ") + table, LocalConnection()).isOpen());
        EXPECT_TRUE(LocalConnection().isOpen());
        EXPECT_EQ(LocalConnection().firstErrorNumber(), platform::errnum::DB_E_DAMAGED);
        EXPECT_TRUE(d.done());
        if (QByteArray(table) == "settings") {
            // A getter over it fails in its own words, once, and goes on.
            d.expect(Message{"Операция не допускается, если объект закрыт.", "", Buttons::OK, Icon::None}, Answer::OK);
            EXPECT_EQ(core::name_my_firm(), "");
            EXPECT_TRUE(f.lastErrorRecord().startsWith("Where:\tBrovenalFunctions: name_my_firm\r\nWhat:\t(3704) "));
            EXPECT_TRUE(d.done());
        }
    }
}

TEST_F(Start, TheCompactedFileKeepsTheWorkingFilesModeOwnerAndLink) {
    struct Case {
        const char* name;
        bool linked;
        mode_t mode;
    } cases[] = {
        {"read-only file", false, 0444},
        {"group-readable file", false, 0640},
        {"linked file", true, 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder f;
        ScriptedDialogs d;
        f.installShippedWorkingDb();
        const QString link = f.path("ShopTmp.mdb");
        QString file = link;
        if (c.linked) {
            QDir().mkpath(f.path("data"));
            file = f.path("data/shop.db");
            // The real file moves into data and a relative link takes its old name. The link's
            // target is resolved from the folder the link lies in.
            ASSERT_TRUE(QFile::rename(link, file));
            ASSERT_TRUE(QFile::link("data/shop.db", link));
        }
        const bool root = ::geteuid() == 0;
        // Giving a file to another owner takes root rights, so under an ordinary user the test
        // covers mode and link but not the owner.
        if (root) {
            ASSERT_EQ(::chown(QFile::encodeName(file).constData(), 1234, 4321), 0);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), c.mode), 0);
        // Taken from the real file, since inodeOf() on the link would give the link's own number.
        const ino_t before = inodeOf(file);

        ASSERT_TRUE(core::CompactDatabase());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        // A new number shows that the file was really exchanged, so the mode and owner checked
        // below were carried over and did not simply stay in place.
        EXPECT_NE(st.st_ino, before) << "the compacted file";
        // The mask drops the file type and leaves the permission bits to compare.
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        if (root) {
            EXPECT_EQ(st.st_uid, 1234u);
            EXPECT_EQ(st.st_gid, 4321u);
        }
        EXPECT_EQ(QFileInfo(link).isSymLink(), c.linked);
        if (c.linked) {
            EXPECT_EQ(QFileInfo(link).symLinkTarget(), file);
        }
        // Looks in the folder of the real file, hidden names included, for a compaction target
        // left behind.
        EXPECT_EQ(QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden).filter(".compact"), QStringList{});
        EXPECT_EQ(count(link, "select count(*) from settings"), 1);
        // For the linked case the backup has to be the data itself; a copied link would go on
        // pointing at the compacted file.
        EXPECT_FALSE(QFileInfo(core::BackupFilePath()).isSymLink());
        EXPECT_TRUE(d.done());
    }
}

TEST_F(Start, TheBackupIsTheOldWorkingFileItselfOrACopyOnAnotherFileSystem) {
    installShop();
    const QString working = folder.path("ShopTmp.mdb");
    const QByteArray before = folder.readBytes("ShopTmp.mdb");
    const ino_t old = inodeOf(working);
    ASSERT_TRUE(core::CompactDatabase());
    EXPECT_EQ(inodeOf(core::BackupFilePath()), old);  // a hard link: nothing was copied
    EXPECT_EQ(folder.readBytes("backup/ShopTmp_2024-03-01_08-05-09.mdb"), before);

    // A backup folder on another file system gets a copy.
    QTemporaryDir elsewhere("/dev/shm/brovenal-XXXXXX");
    struct stat a {}, b {};
    // Different device numbers show that the two folders lie on different file systems, between
    // which a hard link is impossible. On a machine without such a pair the second half is
    // skipped.
    if (!elsewhere.isValid() || ::stat("/dev/shm", &a) != 0 || ::stat(QFile::encodeName(folder.path()).constData(), &b) != 0 ||
        a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system";
    ASSERT_TRUE(QDir(folder.path("backup")).removeRecursively());
    // A link in place of the backup folder sends the backups to the other file system while the
    // program goes on using the usual path.
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder.path("backup")));
    clock.clock().advance(1);
    // By now the working file is the result of the first compaction, and the copy made one second
    // later, at 08:05:10, has to equal it.
    const QByteArray compacted = folder.readBytes("ShopTmp.mdb");
    ASSERT_TRUE(core::CompactDatabase());
    EXPECT_EQ(folder.readBytes("backup/ShopTmp_2024-03-01_08-05-10.mdb"), compacted);
    EXPECT_EQ(count(working, "select count(*) from settings"), 1);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// Repeats the compaction while the sweep makes file steps fail. After each run the working file
// must be whole, with no target left over, and after a failed one the next compaction must
// succeed.
TEST(StartFaults, AFailingFileStepLeavesTheWorkingFileWholeAndTheNextStartCompacts) {
    ScriptedDialogs dialogs;
    // No answers are queued, because the messages depend on the step that fails.
    dialogs.lenient = true;
    ClockScope clock{QDateTime(QDate(2024, 3, 1), QTime(8, 5, 9))};
    std::optional<ProgramFolder> folder;
    ino_t before = 0;
    FaultSweep sweep;
    sweep.arrange = [&] {
        // Each run begins in a new folder, with the previous one removed first, so leftovers of an
        // earlier failure cannot reach the next run.
        folder.reset();
        folder.emplace();
        folder->installShippedWorkingDb();
        folder->exec("ShopTmp.mdb", "insert into list_arh (nakl_number, tovar_name) values (1, 'проведено')");
        // Remembered for each run, to tell the old file from a compacted one.
        before = inodeOf(folder->path("ShopTmp.mdb"));
    };
    sweep.seam = []() -> platform::FaultSeam& { return platform::context().fileSeam; };
    sweep.act = [] { core::CompactDatabase(); };
    sweep.check = [&](const SweepStep& step) {
        const QString working = folder->path("ShopTmp.mdb");
        EXPECT_EQ(count(working, "select count(*) from list_arh"), 1);
        EXPECT_FALSE(QFileInfo::exists(working + ".compact"));
        // What stands above holds for a run without a planned failure too; the rest applies just
        // when a step was made to fail.
        if (!step.failAt) return;
        // A failure that was planned but not reached would prove nothing.
        EXPECT_TRUE(step.tripped);
        EXPECT_EQ(inodeOf(working), before);  // the old file, never a half-made one
        EXPECT_TRUE(folder->readBytes("err_report.txt").contains("Where:\tFirstPath: CompactDatabase - Err2: "));
        // Moves the next backup to a name of its own, apart from one the failed run may have left.
        clock.clock().advance(1);
        EXPECT_TRUE(core::CompactDatabase());
        EXPECT_NE(inodeOf(working), before);
        EXPECT_EQ(count(working, "select count(*) from list_arh"), 1);
    };
    // Guards against an empty sweep, which would pass without having made a single step fail.
    EXPECT_GE(sweep.run(), 1);
}
