// The cashier window's keys, activation, menu and closing: the keypad's keys
// act once, the grid's keys with a modifier go to the posting button, the
// cash desks need their right, and "Выход" closes with its journal line.
#include "cashdesk/widgets/moneymovinggrid.h"
#include "cashier/cashierstart.h"
#include "cashier/widgets/form1.h"
#include "core/context.h"
#include "platform/fiscal/emulator.h"
#include "core/frontstate.h"
#include "fixtures/sales_check.h"
#include "platform/widgets/controls.h"
#include "support/scripted_dialogs.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QStringEncoder>
#include <QTest>
#include <gtest/gtest.h>

using namespace testsupport;
using cashier::Form1;

namespace {

QByteArray cp1251(const QString& s) { return QStringEncoder("windows-1251").encode(s); }

class Form1Start : public ::testing::Test {
protected:
    SalesFolder f;
    ScriptedDialogs dialogs;
    ClockScope clock{SalesFolder::now()};
    std::unique_ptr<Form1> form;

    void SetUp() override {
        form = std::make_unique<Form1>();
        form->ListData = f.ListData;
        form->CreateNewGIN();
        form->perech_Rebind();
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->perech->setFocus();
        QApplication::processEvents();
    }
    QWidget* focus() const { return QApplication::focusWidget() ? QApplication::focusWidget() : static_cast<QWidget*>(form->perech); }
    void scan(const QString& code) {
        for (QChar c : code) QTest::keyClick(focus(), c.toLatin1());
        QTest::keyClick(focus(), Qt::Key_Return);
        QApplication::processEvents();
    }
};

// The keypad's "/" posts once, on its key up: the F2 it passes on does not
// also reach the menu's F2, and no "/" lands in the barcode cell.
TEST_F(Form1Start, KeypadKeysActOnce) {
    scan("4820000000017");
    ASSERT_EQ(f.listRows().size(), 1);
    // The posting's first window is the calculator; cancelled, it posts nothing.
    for (Qt::Key key : {Qt::Key_Slash, Qt::Key_Asterisk}) {
        dialogs.modalsShown.clear();
        dialogs.expectWindow([](QObject&) { return 0; });
        QTest::keyPress(focus(), key, Qt::KeypadModifier);
        EXPECT_TRUE(dialogs.modalsShown.isEmpty()) << "the key down does not post";
        QTest::keyRelease(focus(), key, Qt::KeypadModifier);
        QApplication::processEvents();
        EXPECT_TRUE(dialogs.done()) << key;
        EXPECT_EQ(dialogs.modalsShown, QStringList{"frmApprov"}) << key;
    }
    // The keypad's "-" passes Esc and does nothing on its key up.
    QTest::keyClick(focus(), Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    // The line is still the one scanned; no "/" or "*" in the new row's barcode.
    EXPECT_EQ(f.listRows().size(), 1);
    EXPECT_FALSE(form->checkGrid().columnText(kBarcodeColumn).contains('/'));
    EXPECT_FALSE(form->checkGrid().columnText(kBarcodeColumn).contains('*'));
}

// The keypad's "+" opens the discount card once.
TEST_F(Form1Start, KeypadPlusOpensTheCardOnce) {
    dialogs.expectWindow([](QObject&) { return 0; });
    QTest::keyClick(focus(), Qt::Key_Plus, Qt::KeypadModifier);
    QApplication::processEvents();
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(dialogs.modalsShown.size(), 1);
}

TEST_F(Form1Start, ModifierKeysInTheGridAndActivation) {
    QTest::keyClick(form->perech, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), form->btnApprove);

    // Back on the window: the grid, in the barcode column.
    form->checkGrid().setCol(kKolColumn);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(form.get(), &activate);
    EXPECT_EQ(QApplication::focusWidget(), form->perech);
    EXPECT_EQ(form->checkGrid().col(), kBarcodeColumn);
}

TEST_F(Form1Start, CashDesksNeedTheirRight) {
    // User 5 of the fixture: no cash-totals right.
    f.main("update \"user\" set cash_report_access=0 where user_number=5");
    core::form1State().UserNumber = 5;
    dialogs.expect({"У Вас отсутствует право доступа к итогам по кассе. Данное право пользователю (кассиру) "
                    "устанавливает администратор учетной системы.",
                    "Ограничение доступа", Buttons::OK, Icon::Critical},
                   Answer::OK);
    form->kassa->trigger();
    EXPECT_TRUE(dialogs.done());
    EXPECT_TRUE(dialogs.modalsShown.isEmpty());
    EXPECT_FALSE(f.journal().contains(cp1251(QString("Вход в кассу"))));

    f.main("update \"user\" set cash_report_access=1 where user_number=5");
    dialogs.expectModal([](cashdesk::MoneyMovingGrid&) { return 0; });
    form->kassa->trigger();
    EXPECT_TRUE(dialogs.done());
    EXPECT_TRUE(f.journal().contains(cp1251(QString(";Вход в кассу;"))));
}

TEST_F(Form1Start, QuitAsksAndWritesItsReason) {
    scan("4820000000017");
    dialogs.expect({"Сначала необходимо сохранить (утвердить) открытый чек либо очистить его.", "Brovenal",
                    Buttons::OK, Icon::Critical},
                   Answer::OK);
    form->mnuQuit->trigger();
    EXPECT_TRUE(form->isVisible());

    f.local("delete from list");
    form->perech_Rebind();
    dialogs.expect({"Завершить работу Brovenal?", "Brovenal", Buttons::YesNo, Icon::Question}, Answer::Yes);
    form->mnuQuit->trigger();
    EXPECT_TRUE(dialogs.done());
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(f.journal().endsWith(cp1251(
        QString(";Завершение работы Brovenal (штатное). Код 1 (The Unload statement is invoked from code);;;;;;\r\n"))));

    // The end of the session closes without a question, lines or not.
    form->show();
    f.local("insert into list (tovar_bar_code, tovar_name, kol, cena_rozn, point_number) values "
            "('4820000000017', 'Хлеб', 1, 10.01, 1)");
    form->perech_Rebind();
    ASSERT_EQ(form->checkGrid().recordCount(), 1);
    form->closeFor(cashier::CloseBySession);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(f.journal().contains(cp1251(QString(";Нештатное завершение работы. Код 2 ("))));
}

// The duplicate receipt: the no-connection message without a printer; a
// refusal of the device is shown and reported, and the window stays.
TEST_F(Form1Start, DuplicateReceipt) {
    auto emu = std::make_unique<platform::fiscal::FiscalEmulator>(f.folder.path());
    emu->setConnected(false);
    form->FiscalPrinter = std::move(emu);
    dialogs.expect({cashier::NoFiscalConnectionText(), "Brovenal", Buttons::OK, Icon::Critical}, Answer::OK);
    form->printCopyChk->trigger();
    EXPECT_TRUE(dialogs.done());

    auto* device = static_cast<platform::fiscal::FiscalEmulator*>(form->FiscalPrinter.get());
    device->setConnected(true);
    device->FpOpenPort(1);
    dialogs.expect("Нет чека для печати копии");
    form->printCopyChk->trigger();
    EXPECT_TRUE(dialogs.done());
    EXPECT_TRUE(f.folder.lastErrorRecord().startsWith("Where:\tForm1: printCopyChk_Click\r\nWhat:\t(9007) "));
    EXPECT_TRUE(form->isVisible());
}

// The settings item makes the offer; its error is shown and reported.
TEST_F(Form1Start, SettingsItem) {
    int offers = 0;
    core::workstation().settingsOpener = [&] { ++offers; };
    form->Settings->trigger();
    EXPECT_EQ(offers, 1);
    core::workstation().settingsOpener = [] { throw platform::Error(5, "Недопустимый вызов процедуры"); };
    dialogs.expect("Недопустимый вызов процедуры");
    form->Settings->trigger();
    EXPECT_TRUE(dialogs.done());
    EXPECT_TRUE(f.folder.lastErrorRecord().startsWith("Where:\tForm1: Settings_Click\r\n"));
}

}  // namespace
