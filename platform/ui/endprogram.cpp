#include "platform/ui/endprogram.h"

#include "platform/context.h"

#include <cstdio>
#include <cstdlib>

namespace platform::ui {

namespace {
class ProcessEnd : public EndProgram {
public:
    [[noreturn]] void end(int code) override {
        std::fflush(nullptr);
        std::_Exit(code);
    }
};
}  // namespace

EndProgram& endProgram() {
    static ProcessEnd real;
    EndProgram* e = context().endProgram;
    return e ? *e : real;
}
void setEndProgram(EndProgram* e) { context().endProgram = e; }

void End(int code) {
    endProgram().end(code);
    // An implementation that returned after all must not let the caller go on.
    std::_Exit(code);
}

}  // namespace platform::ui
