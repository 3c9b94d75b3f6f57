// The cashier window's posting handlers: the buttons and the F2 and F11 items
// reach the posting, which the window gives its buyer's name.
#include "cashier/posting.h"
#include "cashier/widgets/form1.h"
#include "../posting_world.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Takes one check through the posting four times, once for each control, with a fresh PostingWorld
// and Form1 in every pass. The control is pressed twice against scripted answers: after No the
// check must still be number 1024, after Yes the next one, 1025, must be open. Payment approval,
// server time and the printer are set on the window before the first press.
TEST(Form1Posting, TheButtonsAndTheirKeysPost) {
    struct Case {
        const char* control;
        const char* question;
    } cases[] = {{"btnApprove", "Утвердить чек?"},
                 {"mnuApprove", "Утвердить чек?"},
                 {"btnApproveFiscal", "Утвердить чек как фискальный?"},
                 {"mnuApproveFiscal", "Утвердить чек как фискальный?"}};
    for (const Case& c : cases) {
        PostingWorld w;
        cashier::Form1 form;
        // Accepts the payment at once, so the script needs no entry for a payment window.
        form.posting().window.approvePayment = [](const QString&) { return true; };
        form.posting().window.serverTime = [&] { return w.clock.clock().now(); };
        form.FiscalPrinter = std::move(w.printer);
        form.point2_name->setText("Покупатель у кассы");
        const auto press = [&] {
            // A menu item's name matches no QPushButton, so the lookup gives null and falls to the
            // QAction; a name matching neither would be a null dereference.
            if (auto* b = form.findChild<QPushButton*>(c.control))
                b->click();
            else
                form.findChild<QAction*>(c.control)->trigger();
        };
        // No leaves the check open; Yes posts it.
        w.dialogs.expect({c.question, "Brovenal", Buttons::YesNo, Icon::Question}, Answer::No)
            .expect({c.question, "Brovenal", Buttons::YesNo, Icon::Question}, Answer::Yes);
        press();
        EXPECT_EQ(w.rows("select nakl_number from nakl"), "1024") << c.control;
        press();
        EXPECT_TRUE(w.dialogs.done()) << c.control;
        EXPECT_EQ(w.rows("select nakl_number from nakl"), "1025") << c.control;
        EXPECT_TRUE(w.journal().value(1).contains(";Покупатель у кассы;")) << c.control;
    }
}

}  // namespace
