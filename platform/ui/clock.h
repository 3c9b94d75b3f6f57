#pragma once
// The program's one source of the current date and time. Setting the clock
// (the posting's sync with the server) keeps an offset instead of touching
// the system clock.
#include <QDateTime>

namespace platform::ui {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const;
    QDate today() const { return now().date(); }
    QTime time() const { return now().time(); }
    // Makes now() read `t` from this moment on.
    virtual void set(const QDateTime& t);

protected:
    qint64 offsetMs_ = 0;
};

// A clock that stands still until moved: for tests.
class FixedClock : public Clock {
public:
    explicit FixedClock(const QDateTime& t) : t_(t) {}
    QDateTime now() const override { return t_; }
    void set(const QDateTime& t) override { t_ = t; }
    void advance(qint64 seconds) { t_ = t_.addSecs(seconds); }

private:
    QDateTime t_;
};

Clock& clock();
void setClock(Clock* c);  // nullptr: back to the system clock

}  // namespace platform::ui
