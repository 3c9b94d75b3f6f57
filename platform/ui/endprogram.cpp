#include "platform/ui/endprogram.h"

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
EndProgram* installed = nullptr;
}  // namespace

EndProgram& endProgram() {
    static ProcessEnd real;
    return installed ? *installed : real;
}
void setEndProgram(EndProgram* e) { installed = e; }
void End(int code) { endProgram().end(code); }

}  // namespace platform::ui
