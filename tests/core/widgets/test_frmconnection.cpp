// The notice that a lost connection is back.
#include "core/widgets/frmconnection.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Shows 5 when it opens, counts down each second, closes at 0.
TEST(frmConnection, CountsDownFromFiveAndClosesItself) {
    core::frmConnection n;
    core::frmConnection* notice = &n;
    EXPECT_EQ(notice->windowTitle(), "Соединение восстановлено");
    EXPECT_EQ(notice->Label1->text(), "Соединение с базой данных успешно восстановлено!");
    EXPECT_EQ(notice->Command1->text(), "OK [ 5 ]");
    EXPECT_EQ(notice->Timer2->interval(), 1000);
    for (int left = 4; left >= 1; --left) {
        notice->Timer2_Timer();
        EXPECT_EQ(notice->Command1->text(), QString("OK [ %1 ]").arg(left));
        EXPECT_EQ(notice->result(), 0);
    }
    notice->Timer2_Timer();
    EXPECT_EQ(notice->Command1->text(), "OK [ 0 ]");
    EXPECT_EQ(notice->result(), QDialog::Accepted);
}

}  // namespace
