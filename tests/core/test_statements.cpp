// The statements whose text differs by dialect: the SQL Server forms by their
// exact text, the file forms run for real.
#include "core/program.h"
#include "core/settings.h"
#include "core/statements.h"
#include "fixtures/program_folder.h"
#include "platform/db/recordset.h"

#include <gtest/gtest.h>

using namespace core;
using platform::db::Connection;

namespace {

TEST(Statements, TheConnectionsDialectChoosesTheForm) {
    Connection server, file;
    server.setConnectionString("Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=shop");
    file.setConnectionString("provider=sqloledb.1;Data Source=srv");  // the dialect's prefix counts letter case
    EXPECT_EQ(Statement(server, statements::CreateKeyboard),
              "CREATE TABLE keyboard (Keyboard_number int CONSTRAINT Keyboard_number primary key identity(1,1), "
              "Keycode int, Barcode nvarchar(13), KeyDescribe nvarchar(5))");
    EXPECT_EQ(Statement(server, statements::ServerNow), "select getdate() as my_date");
    EXPECT_EQ(Statement(server, statements::UpdateFirstSettingsRow), "update settings set %1");
    EXPECT_EQ(Statement(file, statements::CreateKeyboard), QString::fromUtf8(statements::CreateKeyboard.file));
}

// A settings table of two rows: only the first one changes, by any writer.
TEST(Statements, TheFirstSettingsRowChangesAlone) {
    testsupport::ProgramFolder folder;
    folder.createDatabase("ShopTmp.mdb", "CREATE TABLE settings (next_doc_number INTEGER, smen_begin BIT, name_my_firm TEXT(50));"
                                         "INSERT INTO settings VALUES (4, 1, 'a'), (4, 1, 'a');");
    folder.openLocal();
    Connection& c = LocalConnection();
    StoreSettings(c, {{"next_doc_number", 5}, {"smen_begin", false}});
    EXPECT_EQ(SetNextDocNumber(41), 41);
    c.execute(Statement(c, statements::UpdateFirstSettingsRow).arg("next_doc_number=next_doc_number+1"));
    platform::db::Recordset rs;
    rs.open("select * from settings", c);
    rs.setValue("name_my_firm", QStringLiteral("Магазин"));
    SaveSettingsRow(rs, c);
    EXPECT_EQ(rs.value("name_my_firm").toString(), "Магазин");  // the snapshot keeps what was stored
    rs.requery();
    EXPECT_EQ(rs.value("next_doc_number").toInt(), 42);
    EXPECT_EQ(rs.value("smen_begin").toInt(), 0);
    EXPECT_EQ(rs.value("name_my_firm").toString(), "Магазин");
    rs.moveNext();
    EXPECT_EQ(rs.value("next_doc_number").toInt(), 4);
    EXPECT_EQ(rs.value("smen_begin").toInt(), 1);
    EXPECT_EQ(rs.value("name_my_firm").toString(), "a");
}

}  // namespace
