// The cashier window selling with real key events: a scanner types its code
// and Enter into whatever has the focus.
#include "cashier/widgets/form1.h"
#include "cashier/widgets/form3.h"
#include "cashier/widgets/frmapprov.h"
#include "cashier/widgets/perechgrid.h"
#include "core/context.h"
#include "core/openrecordset.h"
#include "core/program.h"
#include "fixtures/sales_check.h"
#include "platform/text/numfmt.h"
#include "platform/widgets/qtdialogs.h"
#include "support/scripted_dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;
using cashier::Form1;
using cashier::perechColumnIndex;

namespace {

// Sells through a shown Form1 and compares the check's stored lines, the grid's cells and footers,
// and the labels after each step. The window writes to the fixture's SalesFolder, from which
// listRows gives each line as one string with bars between the fields. Keys go to whatever widget
// has the focus at that moment, and other windows are answered by the ScriptedDialogs queue,
// except in one test that puts up real message boxes and answers them from a timer. The last two
// tests drive the calculator and card windows on their own, without selling anything.
const QString kBread = "4820000000017|Хлеб|шт|1|10.01|10|1|1";

// focusWidget is null when no window of the program is active, and a key event needs a receiver,
// hence the fallback.
QWidget* focused(QWidget* fallback) {
    QWidget* w = QApplication::focusWidget();
    return w ? w : fallback;
}

class Form1Sales : public ::testing::Test {
protected:
    SalesFolder f;
    ScriptedDialogs dialogs;
    ClockScope clock{SalesFolder::now()};
    // Declared after the folder, dialogs and clock, so it is destroyed before them: the window
    // never outlives what it works on.
    std::unique_ptr<Form1> form;
    // Borrowed from the form, which owns it; set in SetUp.
    cashier::PerechGrid* grid = nullptr;

    void SetUp() override {
        form = std::make_unique<Form1>();
        form->ListData = f.ListData;
        form->CreateNewGIN();
        form->perech_Rebind();
        // The cast is unchecked, so perech has to be created as a PerechGrid.
        grid = static_cast<cashier::PerechGrid*>(form->perech);
        form->show();
        QApplication::setActiveWindow(form.get());
        // A fatal failure in SetUp makes googletest skip the test body, so no test types into a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        grid->setFocus();
        QApplication::processEvents();
    }

    // What a scanner sends: the code's characters and Enter, to the focus.
    void scan(const QString& code) {
        // The focus is looked up again for each character, because the first one can open a cell
        // editor that must receive the rest.
        for (QChar c : code) QTest::keyClick(focused(grid), c.toLatin1());
        QTest::keyClick(focused(grid), Qt::Key_Return);
        QApplication::processEvents();
    }
    // Unlike scan, sends every key to the given widget and adds no Enter.
    void type(QWidget* w, const QString& text) {
        for (QChar c : text) QTest::keyClick(w, c.toLatin1());
    }
};

TEST_F(Form1Sales, AScannedCodeBecomesALineAndTheNextCodeFollows) {
    ASSERT_EQ(QApplication::focusWidget(), grid);
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(0, kBarcodeColumn));
    // This code ends in 9, the goods' own in 7. For 482000000001 the EAN-13 sum is 4 + 2 + 3 * (8
    // + 1) = 33, so the check digit is 7; the scan still finds the bread, and the line carries the
    // code ending in 7.
    scan("4820000000019");
    EXPECT_EQ(f.listRows(), QStringList{kBread});
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(1, kBarcodeColumn));
    EXPECT_EQ(QApplication::focusWidget(), grid);
    scan("4820000000017");
    // The same goods scanned twice make two lines of quantity 1, not one line of 2.
    EXPECT_EQ(f.listRows(), QStringList({kBread, kBread}));
    EXPECT_EQ(grid->model()->index(0, perechColumnIndex("tovar_name")).data().toString(), "Хлеб");
    EXPECT_EQ(grid->model()->index(1, kSummaColumn).data().toString(), platform::text::gridStandard(10.01));
    EXPECT_EQ(grid->columnFooter(kSummaColumn), platform::text::format(20.02, "0.00"));
    EXPECT_EQ(form->RedSumma->text(), "0,00");
    // The large total lags behind the grid: it still shows zero right after the scans, while the
    // footer already has 2 * 10.01 = 20.02. The wait keeps the event loop running until it catches
    // up.
    QTest::qWait(300);
    EXPECT_EQ(form->RedSumma->text(), platform::text::format(20.02, "0.00"));
    EXPECT_EQ(form->nakl_number->text(), core::form1State().Form1Data.value("nakl_number").toString());
    EXPECT_EQ(form->point2_name->text(), "Покупатель");
}

TEST_F(Form1Sales, ACodeScannedWhileARefusalIsUpChangesNothing) {
    // Real boxes: the scanner's keys go to the box, whose default is Cancel.
    platform::widgets::QtDialogs qt;
    // Kept so that the scripted dialogs can be put back before the local qt object is destroyed.
    platform::ui::Dialogs* scripted = &platform::ui::dialogs();
    platform::ui::setDialogs(&qt);
    QStringList boxes;
    int step = 0;
    // Runs inside the box's own event loop while scan is blocked below. It captures itself and the
    // locals by reference, so no call may still be pending when the test returns.
    std::function<void()> poll = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, poll);
            return;
        }
        boxes << box->text();
        if (step++ == 0) {
            // The second code arrives while the first refusal is shown.
            QWidget* target = box->focusWidget() ? box->focusWidget() : box;
            for (QChar c : QString("4820000000017")) QTest::keyClick(target, c.toLatin1());
            QTest::keyClick(target, Qt::Key_Return);
            QTimer::singleShot(10, poll);
            return;
        }
        // No further poll is scheduled from here, so a third box would stay open and scan would
        // not return.
        for (QAbstractButton* b : box->buttons())
            if (b->text() == "OK") b->click();
    };
    QTimer::singleShot(10, poll);
    scan("4820");
    platform::ui::setDialogs(scripted);
    // Both texts name 4820: a refusal of the first code is still up after the second code's Enter,
    // and the second code was never looked up.
    EXPECT_EQ(boxes, QStringList({"Товар с кодом 4820 не найден в справочнике.", "Товар с кодом 4820 не найден в справочнике."}));
    EXPECT_TRUE(f.listRows().isEmpty());
    EXPECT_TRUE(f.journal().isEmpty());
    // The window is active again once the box has gone, the focus still on the grid.
    QApplication::setActiveWindow(form.get());
    EXPECT_EQ(QApplication::focusWidget(), grid);
    // The grid takes the next code as usual.
    scan("4820000000017");
    EXPECT_EQ(f.listRows(), QStringList{kBread});
}

TEST_F(Form1Sales, QuantityTypedAndLineDeletedWithTheKeyboard) {
    scan("4820000000017");
    scan("46000001");
    // To the first line's quantity, type 3 and Enter.
    grid->setCurrentIndex(grid->model()->index(0, kKolColumn));
    type(grid, "3");
    QTest::keyClick(focused(grid), Qt::Key_Return);
    // Only the fourth field, the quantity, changes; the price stays per unit, and the footer below
    // takes 3 * 10.01 = 30.03 for this line.
    EXPECT_EQ(f.listRows().value(0), "4820000000017|Хлеб|шт|3|10.01|10|1|1");
    EXPECT_EQ(grid->columnFooter(kSummaColumn), platform::text::format(30.03 + 21.5, "0.00"));
    // Del on the first line.
    grid->setCurrentIndex(grid->model()->index(0, kKolColumn));
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(f.listRows(), QStringList{"46000001|Вода|шт|1|21.5|31|3|2"});
    EXPECT_EQ(grid->columnFooter(kSummaColumn), platform::text::format(21.5, "0.00"));
    // A click into a line's barcode cell lands in its quantity.
    grid->setCurrentIndex(grid->model()->index(0, kBarcodeColumn));
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(0, kKolColumn));
}

TEST_F(Form1Sales, AKeyBoundToGoodsSellsThem) {
    // 81 is the key code of Q (0x51), the value the key events below carry.
    f.local("insert into keyboard (Keycode, Barcode, KeyDescribe) values (81, '46000001', 'Q')");
    // The press opens the cell; the release comes to the cell's editor.
    QTest::keyPress(grid, Qt::Key_Q);
    QTest::keyRelease(focused(grid), Qt::Key_Q);
    QApplication::processEvents();
    EXPECT_EQ(f.listRows(), QStringList{"46000001|Вода|шт|1|21.5|31|3|2"});
    // The bound key leaves the cursor where a scan would, in the barcode cell of the empty row
    // below the new line.
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(1, kBarcodeColumn));
}

TEST_F(Form1Sales, ClearingTheCheckKeepsTheGridsDesign) {
    scan("4820000000017");
    const Message question{"Действительно хотите очистить и удалиь чек?", "Brovenal", Buttons::YesNo, Icon::Question, 1};
    dialogs.expect(question, Answer::Yes);
    form->btnClear->click();
    EXPECT_TRUE(f.listRows().isEmpty());
    // An empty check still has one row, the blank one that takes the next code.
    EXPECT_EQ(grid->model()->rowCount(), 1);
    const auto& columns = cashier::perechColumns();
    // Clearing must not bring hidden columns back, so each is compared with its entry in
    // perechColumns.
    for (int i = 0; i < int(columns.size()); ++i) EXPECT_EQ(grid->isColumnHidden(i), !columns[i].visible) << i;
    EXPECT_EQ(grid->columnFooter(perechColumnIndex("cena_rozn")), "Итого");
    EXPECT_EQ(grid->columnFooter(kSummaColumn), "0.00");
    EXPECT_EQ(QApplication::focusWidget(), grid);
    scan("4820000000017");
    EXPECT_EQ(f.listRows(), QStringList{kBread});
}

TEST_F(Form1Sales, TheDiscountCardWindowRepricesTheCheck) {
    scan("4820000000017");
    // The callback plays the cashier while the menu item's handler waits, and its return value
    // serves as the window's result.
    dialogs.expectModal([](cashier::Form3& w) {
        EXPECT_EQ(w.windowTitle(), "Дисконтная карта");
        EXPECT_EQ(w.Label1->text(), "Введите номер карты");
        w.show();
        for (QChar c : QString("2800000000019")) QTest::keyClick(w.Text1, c.toLatin1());
        QTest::keyClick(w.Text1, Qt::Key_Return);
        return w.result();
    });
    form->mnuDiscountCard->trigger();
    EXPECT_TRUE(dialogs.done());
    // The 5% discount gives 10.01 * 0.95 = 9.5095, stored rounded as 9.51.
    EXPECT_EQ(f.listRows(), QStringList{"4820000000017|Хлеб|шт|1|9.51|10|1|1"});
    EXPECT_EQ(form->point2_name->text(), "Иванов И. И.");
    EXPECT_EQ(form->skidka->text(), platform::text::format(0.05, "#0.00%"));
    EXPECT_EQ(grid->columnFooter(kSummaColumn), platform::text::format(9.51, "0.00"));
    // A code of 12 characters: the window stays open with the code selected.
    dialogs.expectModal([&](cashier::Form3& w) {
        w.show();
        w.Text1->setText("280000000001");
        w.Command1->click();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.Text1->selectedText(), "280000000001");
        w.Command2->click();
        return w.result();
    });
    // Queued before the trigger, because the click on Command1 inside the callback above is what
    // raises this message.
    dialogs.expect("Неверный штрих-код. Откорректируйте.");
    form->mnuDiscountCard->trigger();
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(f.naklRows().value(0).section(u'|', 2, 2), "20");
}

TEST_F(Form1Sales, TheCalculatorTakesTheAmountAndApproves) {
    // The separator is shared by the whole process, so the test resets it at its end.
    platform::text::setDecimalSeparator(u',');
    cashier::frmApprov w;
    w.Summa->setText("123,45");
    w.show();
    EXPECT_FALSE(w.Command1->isEnabled());
    QTest::keyClicks(w.Text1, "200");
    EXPECT_EQ(w.Poluch->text(), "200,00");
    // Change is 200 - 123.45 = 76.55; approval is enabled once the amount received covers the sum.
    EXPECT_EQ(w.Sdacha->text(), "76,55");
    EXPECT_TRUE(w.Command1->isEnabled());
    // The period key enters the current decimal separator, here a comma, while a letter is
    // dropped.
    QTest::keyClick(w.Text1, Qt::Key_Period);
    EXPECT_EQ(w.Text1->text(), "200,");
    QTest::keyClick(w.Text1, Qt::Key_X);
    EXPECT_EQ(w.Text1->text(), "200,");
    w.Text1->selectAll();
    QTest::keyClick(w.Text1, Qt::Key_Backspace);
    EXPECT_EQ(w.Text1->text(), "0");
    // The zero that replaces an emptied amount is selected, so the next digit overwrites it and
    // typing 150 does not give 0150.
    EXPECT_EQ(w.Text1->selectedText(), "0");
    EXPECT_FALSE(w.Command1->isEnabled());
    QTest::keyClicks(w.Text1, "150");
    // Cleared first, so that finding it true afterwards proves that Enter approved.
    core::form1State().MayApprovNakl = false;
    QTest::keyClick(w.Text1, Qt::Key_Return);
    EXPECT_TRUE(core::form1State().MayApprovNakl);
    EXPECT_FALSE(w.isVisible());
    platform::text::resetSeparators();
}

TEST_F(Form1Sales, TheNumericPadsMinusCancelsBothWindows) {
    platform::text::setDecimalSeparator(u',');
    cashier::frmApprov w;
    w.Summa->setText("10,00");
    w.show();
    QTest::keyClicks(w.Text1, "20");
    // Set first, so that finding it false proves that the minus withdrew the approval.
    core::form1State().MayApprovNakl = true;
    QTest::keyClick(w.Text1, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_FALSE(core::form1State().MayApprovNakl);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.Text1->text(), "0");
    for (QLabel* l : {w.Summa, w.Poluch, w.Sdacha}) EXPECT_EQ(l->text(), "0,00");
    cashier::Form3 card;
    card.show();
    QTest::keyClicks(card.Text1, "28");
    QTest::keyClick(card.Text1, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_FALSE(card.isVisible());
    EXPECT_EQ(card.result(), QDialog::Rejected);
    // The card window keeps its typed text on cancelling, whereas the calculator above goes back
    // to zeros.
    EXPECT_EQ(card.Text1->text(), "28");
    platform::text::resetSeparators();
}

}  // namespace
