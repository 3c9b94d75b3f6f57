// The connection-string dialog, driven as a user would.
#include "core/widgets/connectiondialog.h"
#include "fixtures/program_folder.h"
#include "support/scripted_dialogs.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// No connection is opened here: the dialog works on a string, and the folder is needed only where
// a real file has to be picked.
class Start : public ::testing::Test {
protected:
    ProgramFolder folder;
    ScriptedDialogs dialogs;
};

// Runs PromptEdit over `s` with `act` driving the dialog; returns the string afterwards.
QString prompt(ScriptedDialogs& d, QString s, std::function<int(core::ConnectionDialog&)> act) {
    // The script is queued before PromptEdit because that call returns only after the dialog has
    // closed. The function act is copied into the script, so it does not depend on the caller's
    // object.
    d.expectModal([act](QDialog& dialog) {
        auto* dlg = dynamic_cast<core::ConnectionDialog*>(&dialog);
        EXPECT_NE(dlg, nullptr);
        // With a dialog of another type the run is closed as a cancel, so the test fails on the
        // check above instead of hanging or using a null pointer.
        return dlg ? act(*dlg) : int(QDialog::Rejected);
    });
    // PromptEdit changes its argument in place. Since s is this function's own copy, the caller's
    // string stays as it was and can serve as input for the next step.
    core::PromptEdit(s);
    return s;
}

TEST_F(Start, TheConnectionDialogEditsTheStringInPlace) {
    // The spaces around "Data Source" and its value are deliberate: rebuilding the string from its
    // parts would lose them, so they show whether untouched items are kept as written.
    const QString odd = "Provider=Microsoft.Jet.OLEDB.4.0; Data Source = /x/y.mdb ;Mode=Share Deny None;"
                        "Jet OLEDB:Database Password=abc";
    // Cancel after edits, and OK without edits, leave it byte for byte.
    EXPECT_EQ(prompt(dialogs, odd,
                     [](core::ConnectionDialog& d) {
                         // The edits touch both the file and the server side before Cancel, so
                         // neither a changed field nor a changed choice may reach the string.
                         d.txtFilePath->setText("/elsewhere.mdb");
                         d.optServer->setChecked(true);
                         d.txtServer->setText("srv");
                         d.cmdCancel->click();
                         return d.result();
                     }),
              odd);
    EXPECT_EQ(prompt(dialogs, odd,
                     [](core::ConnectionDialog& d) {
                         EXPECT_TRUE(d.optFile->isChecked());
                         // The field shows the path without the spaces that surround it in the
                         // string, yet pressing OK on it must not count as a change.
                         EXPECT_EQ(d.txtFilePath->text(), "/x/y.mdb");
                         d.cmdOK->click();
                         return d.result();
                     }),
              odd);
    // A new path changes that item alone; passwords are never shown.
    EXPECT_EQ(prompt(dialogs, odd,
                     [](core::ConnectionDialog& d) {
                         EXPECT_EQ(d.txtFilePassword->echoMode(), QLineEdit::Password);
                         EXPECT_EQ(d.txtServerPassword->echoMode(), QLineEdit::Password);
                         d.txtFilePath->setText("/z.mdb");
                         // The preview masks the password as "***" while the string handed back
                         // still carries "abc", so the preview must never be used as the result.
                         EXPECT_FALSE(d.txtConnectionString->text().contains("abc"));
                         EXPECT_TRUE(d.txtConnectionString->text().endsWith("Database Password=***"));
                         d.cmdOK->click();
                         return d.result();
                     }),
              "Provider=Microsoft.Jet.OLEDB.4.0; Data Source =/z.mdb;Mode=Share Deny None;"
              "Jet OLEDB:Database Password=abc");
    // From a file to a server.
    EXPECT_EQ(prompt(dialogs, odd,
                     [](core::ConnectionDialog& d) {
                         // Changing the kind of source builds a new string: the Jet provider, the
                         // Mode item and the file's password from the old one are all dropped.
                         d.optServer->setChecked(true);
                         d.txtServer->setText("srv");
                         d.txtDatabase->setText("shop");
                         d.txtUser->setText("sa");
                         d.txtServerPassword->setText("pw");
                         d.cmdOK->click();
                         return d.result();
                     }),
              "Provider=SQLOLEDB.1;Persist Security Info=False;Data Source=srv;Initial Catalog=shop;User ID=sa;"
              "Password=pw");
    // A server string fills the server's fields; a cleared password leaves the string.
    EXPECT_EQ(prompt(dialogs, "Provider=SQLOLEDB.1;Password=pw;User ID=sa;Initial Catalog=shop;Data Source=srv",
                     [](core::ConnectionDialog& d) {
                         // The items come in another order than the dialog itself writes them, so
                         // the fields must be filled by item name and not by position.
                         EXPECT_TRUE(d.optServer->isChecked());
                         EXPECT_EQ(d.txtServer->text(), "srv");
                         EXPECT_EQ(d.txtDatabase->text(), "shop");
                         EXPECT_EQ(d.txtUser->text(), "sa");
                         EXPECT_EQ(d.txtServerPassword->text(), "pw");
                         // Clearing the field removes the whole Password item instead of leaving
                         // an empty one. The other items keep their order, and no Persist Security
                         // Info is added to a string that had none.
                         d.txtServerPassword->clear();
                         d.cmdOK->click();
                         return d.result();
                     }),
              "Provider=SQLOLEDB.1;User ID=sa;Initial Catalog=shop;Data Source=srv");
}

TEST_F(Start, TheBrowseButtonPicksTheDatabaseFile) {
    // The picker accepts only an existing file, so the back office is put in the folder first.
    folder.installBackOffice();
    EXPECT_EQ(prompt(dialogs, "",
                     [&](core::ConnectionDialog& d) {
                         // The picker opens inside the connection dialog's own run, so its script
                         // is queued here, just before the click that brings it up.
                         dialogs.expectModal([&](QDialog& picker) {
                             EXPECT_EQ(picker.objectName(), "dlgBrowse");
                             auto& fd = static_cast<QFileDialog&>(picker);
                             fd.selectFile(folder.path("db_gate.mdb"));
                             picker.accept();  // QFileDialog's own accept checks the file
                             return picker.result();
                         });
                         // The click returns only when the picker has closed, so the chosen path
                         // is already in its field when OK is pressed.
                         d.cmdBrowse->click();
                         d.cmdOK->click();
                         return d.result();
                     }),
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder.path("db_gate.mdb") +
                  ";Persist Security Info=False");
}

}  // namespace
