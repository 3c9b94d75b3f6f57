// The payment calculator without its window: the amount typed, the change,
// the approve button and the refusals.
#include "cashier/calculator.h"
#include "platform/text/numfmt.h"
#include "support/scripted_dialogs.h"
#include "support/workstation_scope.h"

#include <gtest/gtest.h>

using namespace testsupport;
using cashier::PaymentCalculator;

namespace {

// Types amounts into a PaymentCalculator that has no window and reads back its box, labels and
// approve flag. The sum due is 123,45, and type() sets the box and then runs the change handler,
// so one call stands for one finished edit. The separators belong to the platform, not to the
// calculator: SetUp fixes them so that the expected texts hold, and TearDown restores them for
// other tests.
class Calculator : public ::testing::Test {
protected:
    WorkstationScope scope;
    ScriptedDialogs dialogs;
    PaymentCalculator calc;

    void SetUp() override {
        platform::text::setDecimalSeparator(u',');
        platform::text::setGroupSeparator(u' ');
        calc.Summa = "123,45";
    }
    void TearDown() override { platform::text::resetSeparators(); }
    // The user types the whole text, the caret after it.
    void type(const QString& text) {
        // Text1_Change takes no arguments, so the box must hold its new state before the call.
        calc.Text1.text = text;
        calc.Text1.caret = int(text.size());
        calc.Text1.selectionLength = 0;
        calc.Text1_Change();
    }
};

TEST_F(Calculator, TheChangeAndTheApproveButtonFollowTheAmount) {
    struct Case {
        const char* typed;
        const char* text;  // the box afterwards
        const char* poluch;
        const char* sdacha;
        bool approve;
    };
    // The change is the amount less 123,45: 200 gives 76,55 and 200,50 gives 77,05. An amount
    // equal to the sum is already enough to approve.
    const Case cases[] = {
        {"200", "200", "200,00", "76,55", true},
        {"123,45", "123,45", "123,45", "0,00", true},
        {"100", "100", "100,00", "0,00", false},  // short of the sum: no change shown
        {"200.5", "200,5", "200,50", "77,05", true},  // the other separator becomes the system's
        {"0", "0", "0,00", "0,00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        type(c.typed);
        EXPECT_EQ(calc.Text1.text.toStdString(), c.text);
        EXPECT_EQ(calc.Poluch.toStdString(), c.poluch);
        EXPECT_EQ(calc.Sdacha.toStdString(), c.sdacha);
        EXPECT_EQ(calc.approveEnabled, c.approve);
    }
}

TEST_F(Calculator, WhatIsNoAmountBringsBackTheLastGoodText) {
    // Every bad text in the loop must fall back to this one; approval stays on because 150 covers
    // 123,45.
    type("150");
    for (const char* bad : {"150a", "15,0,0", "15%", "1e5"}) {
        SCOPED_TRACE(bad);
        type(bad);
        EXPECT_EQ(calc.Text1.text, "150");
        EXPECT_EQ(calc.Poluch, "150,00");
        EXPECT_TRUE(calc.approveEnabled);
    }
}

TEST_F(Calculator, AnEmptiedBoxShowsASelectedZero) {
    type("200");
    type("");
    EXPECT_EQ(calc.Text1.text, "0");
    // The selection covers the zero, so the next digit typed replaces it.
    EXPECT_EQ(calc.Text1.selectionStart, 0);
    EXPECT_EQ(calc.Text1.selectionLength, 1);
    EXPECT_FALSE(calc.approveEnabled);
    EXPECT_EQ(calc.Poluch, "0,00");
}

TEST_F(Calculator, RefusedAmounts) {
    type("200");
    const Message negative{"Сумма не должна быть отрицательной!\r\nОткорректируйте значение.", "", Buttons::OK,
                           Icon::None, 1};
    // The message opens inside Text1_Change, so its answer has to be scripted before type() runs.
    dialogs.expect(negative, Answer::OK);
    type("-5");
    EXPECT_EQ(calc.Poluch, "200,00");  // the labels keep their state
    dialogs.expect(Message{"Количество знаков после запятой больше 2!\r\nОткорректируйте значение.", "", Buttons::OK,
                           Icon::None, 1},
                   Answer::OK);
    type("200,123");
    EXPECT_EQ(calc.Poluch, "200,00");
    EXPECT_TRUE(dialogs.done());
}

TEST_F(Calculator, AScannedBarcodeIsRefusedUntilOKThenTheBoxShowsZero) {
    type("200");
    const Message scanned{"В этой форме вводится сумма клиента!", "", Buttons::OKCancel, Icon::Critical, 2};
    // Cancel brings the same message again and OK ends it, hence two answers for one scan.
    dialogs.expect(scanned, Answer::Cancel).expect(scanned, Answer::OK);
    type("4820000000017");
    EXPECT_TRUE(dialogs.done());
    EXPECT_EQ(calc.Text1.text, "0");
    EXPECT_EQ(calc.Poluch, "0,00");
    EXPECT_EQ(calc.Sdacha, "0,00");
    EXPECT_FALSE(calc.approveEnabled);
    // Eleven digits are still an amount.
    type("12345678901");
    EXPECT_EQ(calc.Poluch, "12345678901,00");
}

TEST_F(Calculator, CancelEmptiesEverything) {
    type("200");
    // Summa is emptied as well, so another payment needs its sum set again.
    calc.cancel();
    EXPECT_EQ(calc.Summa, "0,00");
    EXPECT_EQ(calc.Poluch, "0,00");
    EXPECT_EQ(calc.Sdacha, "0,00");
    EXPECT_EQ(calc.Text1.text, "0");
}

}  // namespace
