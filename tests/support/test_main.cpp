// The main of the logic test programs: a GUI application (fonts, painting),
// no widgets. The window ports are stand-ins that tests script through the
// dialogs port under the windows' names.
#include "core/context.h"
#include "platform/ui/dialogs.h"

#include <QGuiApplication>
#include <QObject>
#include <gtest/gtest.h>

namespace {
int runStandIn(const char* name) {
    QObject window;
    window.setObjectName(QString::fromLatin1(name));
    return platform::ui::dialogs().runModal(window, [] { return 0; });
}
}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    core::Workstation& w = core::workstation();
    w.reconnectedNotice = [] { runStandIn("frmConnection"); };
    w.editConnectionString = [](QString&) { return runStandIn("ConnectionDialog") == 1; };
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
