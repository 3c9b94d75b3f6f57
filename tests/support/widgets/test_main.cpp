// The main of the window test programs: the real window ports, boxes
// through the scripted dialogs that each test installs.
#include "core/widgets/windowports.h"
#include "platform/context.h"
#include "platform/widgets/printer.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    core::installWindowPorts();
    // The real default printer; boxes stay with each test's scripted dialogs.
    platform::context().printer = platform::widgets::printOnDefaultPrinter;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
