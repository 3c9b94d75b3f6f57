#include "platform/ui/clock.h"

namespace platform::ui {

QDateTime Clock::now() const { return QDateTime::currentDateTime().addMSecs(offsetMs_); }
void Clock::set(const QDateTime& t) { offsetMs_ = QDateTime::currentDateTime().msecsTo(t); }

namespace {
Clock* installed = nullptr;
}
Clock& clock() {
    static Clock system;
    return installed ? *installed : system;
}
void setClock(Clock* c) { installed = c; }

}  // namespace platform::ui
