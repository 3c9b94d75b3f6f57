#include "platform/ui/clock.h"

#include "platform/context.h"

namespace platform::ui {

QDateTime Clock::now() const { return QDateTime::currentDateTime().addMSecs(offsetMs_); }
void Clock::set(const QDateTime& t) { offsetMs_ = QDateTime::currentDateTime().msecsTo(t); }

Clock& clock() {
    static Clock system;
    Clock* c = context().clock;
    return c ? *c : system;
}
void setClock(Clock* c) { context().clock = c; }

}  // namespace platform::ui
