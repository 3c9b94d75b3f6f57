// The real boxes: what the user reads in them.
#include "platform/widgets/qtdialogs.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// The program breaks its lines with CR alone as well: the boxes show them as breaks.
TEST(QtBoxes, CarriageReturnsBreakTheLines) {
    widgets::QtDialogs qt;
    for (bool inputBox : {true, false}) {
        SCOPED_TRACE(inputBox ? "input box" : "message box");
        QStringList seen;
        QTimer::singleShot(0, [&seen] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            for (QLabel* l : box->findChildren<QLabel*>())
                if (!l->text().isEmpty()) seen << l->text();
            box->reject();
        });
        const QString text = QStringLiteral("Первая\r\rВторая\r\nТретья");
        if (inputBox)
            qt.input(text, QStringLiteral("Brovenal"), {});
        else
            qt.message(ui::Message{text, QStringLiteral("Brovenal"), ui::Buttons::OK});
        EXPECT_TRUE(seen.contains(QStringLiteral("Первая\n\nВторая\nТретья"))) << seen.join('|').toStdString();
    }
}

}  // namespace
