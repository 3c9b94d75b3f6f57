// The cash desks window, the X and Z window and the shift's checks, driven
// through their controls.
#include "cashdesk/shift_fixture.h"
#include "cashdesk/widgets/frmsales.h"
#include "cashdesk/widgets/frmzx.h"
#include "cashdesk/widgets/moneymovinggrid.h"
#include "support/widgets/fixed_window.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace testsupport;
using namespace cashdesk;

namespace {

// Each test gets its own loaded shift and builds its windows in its body, after SetUp, so they
// open on that data. Dialogs are scripted in advance, because a modal one would otherwise hold the
// test up.
class CashDeskWindows : public ::testing::Test {
protected:
    void SetUp() override { shift.loadSmallShift(); }
    ScriptedDialogs dialogs;
    ShiftFolder shift;
};

TEST_F(CashDeskWindows, CashDesksRefuseAUserWithoutTheCashTotalsRight) {
    // The user is switched before the window is built, and user 7 is one without the right.
    core::form1State().UserNumber = 7;
    const Message refusal{"У Вас отсутствует право доступа к итогам по кассе. Данное право пользователю (кассиру) "
                          "устанавливает администратор учетной системы.",
                          "Ограничение доступа", Buttons::OK, Icon::Critical};
    MoneyMovingGrid w;
    // The same refusal is queued twice: once for exec and once for the direct show below, which
    // must be refused in the same way.
    dialogs.expect(refusal, Answer::OK).expect(refusal, Answer::OK);
    EXPECT_EQ(w.exec(), QDialog::Rejected);
    w.show();  // no way round it
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(dialogs.done());
}

// A window manager shows all three as fixed dialogs: close box only.
TEST_F(CashDeskWindows, AllThreeAreFixedDialogs) {
    MoneyMovingGrid desks;
    expectFixedWindow(desks);
    frmZX zx;
    expectFixedWindow(zx);
    frmSales sales;
    expectFixedWindow(sales);
}

TEST_F(CashDeskWindows, CashDesksShowTheirControlsAndFollowTheCurrentRow) {
    MoneyMovingGrid w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Кассы - движение средств");
    const std::pair<const char*, const char*> captions[] = {
        {"Command3", "Внос сре&дств"}, {"Command4", "Вынос средс&тв"}, {"Command5", "&Внос средств"},
        {"Command6", "Вын&ос средств"}, {"Command1", "Просмотр и печать &чеков за смену"},
        {"Command2", "&Печать отчетов (X, Z)"}, {"cmdQuit", "В&ыход"}};
    // Buttons are found by object name, and the captions are compared with their ampersands, so a
    // moved access key fails here as well.
    for (const auto& [name, caption] : captions)
        EXPECT_EQ(w.findChild<QPushButton*>(name)->text(), QString(caption)) << name;
    EXPECT_EQ(w.Frame1->title(), "Фискальная касса");
    EXPECT_EQ(w.Frame2->title(), "Нефискальная касса");
    EXPECT_TRUE(w.Command3->isEnabled());  // point 1 has a printer
    // The second row is the point without a printer. Moving to it must disable the two buttons
    // that depend on one and leave the other pair usable.
    w.KassaGrid->setCurrentIndex(w.KassaGrid->model()->index(1, 0));
    EXPECT_FALSE(w.Command3->isEnabled());
    EXPECT_FALSE(w.Command4->isEnabled());
    EXPECT_TRUE(w.Command5->isEnabled() && w.Command6->isEnabled());

    // The amount is typed with a comma, reported as 12.5 and shown in the grid as 12.50. The grid
    // figure equals the amount put in, so the desk started from zero.
    dialogs.expectInput(QString("12,50"))
        .expect("Сумма 12.5 успешно внесена в нефискальную кассу торговой точки \"Бар\"");
    QTest::mouseClick(w.Command5, Qt::LeftButton);
    // The deposit was made on the second row, but re-reading the grid goes back to the first, and
    // the buttons follow it.
    EXPECT_EQ(w.currentRow(), 0);  // re-read, first row current
    EXPECT_TRUE(w.Command3->isEnabled());
    EXPECT_EQ(w.KassaGrid->model()->index(1, KassaColumn::NonFiscal).data().toString(), "12.50");

    // Esc closes through the journal line.
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(shift.journal().last().contains("Выход из кассы"));
}

TEST_F(CashDeskWindows, AZReportFromTheCashDesksClosesTheShiftOnTheGrid) {
    MoneyMovingGrid w;
    w.show();
    EXPECT_EQ(w.KassaGrid->model()->index(0, KassaColumn::State).data().toString(), "Открыта");
    // This only queues the steps. They run when the click on Command2 further down opens the
    // window, so the balance update written below them takes effect first.
    dialogs.expectModal([&](frmZX& zx) {
        EXPECT_EQ(zx.windowTitle(), "Отчеты по кассе - Z, X");
        EXPECT_EQ(zx.Command1->text(), "&X - отчет");
        EXPECT_EQ(zx.Command1->toolTip(), "Отчет по кассе без обнуления кассы");
        EXPECT_EQ(zx.Command2->text(), "&Z - отчет");
        EXPECT_EQ(zx.cmdCancel->text(), "В&ыход");
        // The X report goes first, while there are still documents to print.
        QTest::mouseClick(zx.Command1, Qt::LeftButton);
        // Queued from inside the open window, just ahead of the click that brings up the question.
        dialogs.expect("Будут удалены все кассовые проводки. Продолжить?", Answer::Yes);
        QTest::mouseClick(zx.Command2, Qt::LeftButton);
        return zx.result();
    });
    // Under half a cent, so it rounds to zero and must not stop the Z report.
    shift.local("update point_access set rest_kassa=0.004 where point_number=2");
    QTest::mouseClick(w.Command2, Qt::LeftButton);
    ASSERT_EQ(shift.printed.size(), 2u);
    EXPECT_EQ(shift.printed[0].title, "xReport");
    EXPECT_EQ(shift.printed[1].title, "zReport");
    // Nothing is clicked between the report window closing and this check, so the grid has to
    // refresh by itself.
    EXPECT_EQ(w.KassaGrid->model()->index(0, KassaColumn::State).data().toString(), "Закрыта");
    EXPECT_EQ(w.KassaGrid->model()->index(1, KassaColumn::NonFiscal).data().toString(), "0.00");
}

TEST_F(CashDeskWindows, ShiftChecksOpenOntoTheirLinesAndPrintTheDuplicate) {
    MoneyMovingGrid w;
    // Queued here and run by the click on Command1 below, once the list window opens.
    dialogs.expectModal([&](frmSales& s) {
        s.show();
        EXPECT_EQ(s.windowTitle(), "Список кассовых чеков за текущую смену");
        EXPECT_EQ(s.cmdPrint->text(), "&Печать");
        QStringList heads;
        for (int c = 0; c < s.SalesList->model()->columnCount(); ++c)
            heads << s.SalesList->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_EQ(heads, QStringList({"Номер накладной", "Дата", "Время", "Сумма, грн", "point2_number", "Клиент"}));
        // Check 102 is in row 1 because this shift lacks the restaurant sale that the list's own
        // tests add in front; row 0 is check 101.
        s.openRow(1);  // check 102, posted for both points
        EXPECT_TRUE(s.TovarList->isVisible());
        EXPECT_EQ(s.TovarList->model()->rowCount(), 2);
        EXPECT_EQ(s.TovarList->model()->headerData(6, Qt::Horizontal).toString(), "Торговая точка");
        // The count falls from 2 to 1, where appending the new lines would have raised it.
        s.openRow(0);  // another row: its lines replace the first's
        EXPECT_EQ(s.TovarList->model()->rowCount(), 1);
        // Row 0 was opened last, so the current row is moved back to 102. The number on the slip,
        // checked at the end, shows that printing follows the current row and not the last one
        // opened.
        s.SalesList->setCurrentIndex(s.SalesList->model()->index(1, 0));
        QTest::mouseClick(s.cmdPrint, Qt::LeftButton);
        return 0;
    });
    w.show();
    QTest::mouseClick(w.Command1, Qt::LeftButton);
    ASSERT_EQ(shift.printed.size(), 1u);
    EXPECT_EQ(shift.printed[0].texts("Field3"), QStringList{"102"});
}

}  // namespace
