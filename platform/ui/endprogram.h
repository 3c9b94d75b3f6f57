#pragma once
// Ending the program goes through one port, so that tests can see it happen.
#include <functional>

namespace platform::ui {

class EndProgram {
public:
    virtual ~EndProgram() = default;
    // Ends the process at once; never returns.
    [[noreturn]] virtual void end(int code) = 0;
};

EndProgram& endProgram();
void setEndProgram(EndProgram* e);  // nullptr: back to the real one

// Thrown by the test implementation; deliberately not a std::exception, so
// that no error trap of the program swallows it.
struct ProgramEnded {
    int code = 0;
};

// The test implementation: throws ProgramEnded.
class ThrowingEndProgram : public EndProgram {
public:
    [[noreturn]] void end(int code) override { throw ProgramEnded{code}; }
};

// Shorthand: endProgram().end(code).
[[noreturn]] void End(int code = 0);

}  // namespace platform::ui
