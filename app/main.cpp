// The program: the start of the core, then the front end it chooses.
#include "cashier/widgets/form1.h"
#include "config/widgets/frmsettings.h"
#include "core/startup.h"
#include "core/widgets/windowports.h"
#include "platform/ui/dialogs.h"
#include "platform/widgets/qtdialogs.h"
#include "restaurant/widgets/desktopfrm.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::ui::setApplicationTitle(QStringLiteral("Brovenal"));
    platform::widgets::installQtPorts();
    core::installWindowPorts();
    config::installSettingsOpener();

    // The windows live until the process ends; the front end's own exits end it.
    core::Main(core::FrontEnds{
        [] {
            auto* w = new cashier::Form1;
            w->Form_Load();
        },
        [] {
            auto* w = new restaurant::DeskTopFrm;
            w->Form_Load();
            w->show();
        },
    });
    return app.exec();
}
