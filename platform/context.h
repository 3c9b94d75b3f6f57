#pragma once
// The process-wide state of the platform layer in one place: the ports the
// window library or a test installs, and the switches tests turn.
#include "platform/fault.h"
#include "platform/report/document.h"

#include <QChar>
#include <QString>
#include <functional>
#include <optional>

namespace platform {

namespace ui {
class Dialogs;
class EndProgram;
class Clock;
}  // namespace ui

namespace text {
struct Separators {
    QChar decimal;
    QChar group;  // a null QChar: no thousands separator
    QChar date;
};
}  // namespace text

namespace report {
// Receives what would be printed, in place of the printer (tests, tools).
using PrintSink = std::function<void(const Document&)>;
// The default printer: checks that there is one, then renders and prints.
using Printer = std::function<void(const std::function<Document()>& render)>;
}  // namespace report

struct PlatformContext {
    ui::Dialogs* dialogs = nullptr;        // nullptr: no user interface, boxes take their default answer
    ui::EndProgram* endProgram = nullptr;  // nullptr: the process ends
    ui::Clock* clock = nullptr;            // nullptr: the system clock
    QString applicationTitle = QStringLiteral("Brovenal");
    report::PrintSink printSink;
    report::Printer printer;  // installed by the window library
    FaultSeam fileSeam;       // the text-file layer's operations
    std::optional<text::Separators> separators;  // empty: the system's regional ones
};

PlatformContext& context();

}  // namespace platform
