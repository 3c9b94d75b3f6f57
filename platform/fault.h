#pragma once
// A place in the program that tests can tell to fail its i-th operation, so
// that every step of a change of stored data can be proven to fail safely.
#include "platform/error.h"

#include <QString>
#include <functional>
#include <optional>

namespace platform {

// What a seam raises.
struct Fault {
    long number = errnum::DEVICE_IO;
    QString description = QStringLiteral("Ошибка ввода-вывода (тест)");
    bool lostEngine = false;  // databases: fail as a lost connection (E_FAIL)
};

class FaultSeam {
public:
    using Fault = platform::Fault;

    // Operations are counted from 1; the i-th fails once with `f`.
    void failAt(int i) { failAt(i, Fault{}); }
    void failAt(int i, Fault f) {
        count_ = 0;
        failAt_ = i;
        fault_ = std::move(f);
        tripped_ = false;
    }
    // Counts from 0 again, failing nothing.
    void clear() { failAt(0); }
    int count() const { return count_; }
    bool tripped() const { return tripped_; }

    // Every operation of the seam calls this first; the fault to raise, when
    // this operation is the one told to fail.
    std::optional<Fault> next() {
        if (onStep) onStep();
        ++count_;
        if (failAt_ <= 0 || count_ != failAt_) return std::nullopt;
        tripped_ = true;
        return fault_;
    }

    // Called before every operation of the seam, failing or not: a test's
    // crash point (a child process that ends itself at its i-th step).
    std::function<void()> onStep;

private:
    int count_ = 0;
    int failAt_ = 0;
    Fault fault_;
    bool tripped_ = false;
};

}  // namespace platform
