#pragma once
// The number of the platform::Error a call throws; 0 when it throws none.
#include "platform/error.h"

namespace testsupport {

template <class F>
long errorNumberOf(F&& f) {
    try {
        f();
    } catch (const platform::Error& e) {
        return e.number();
    }
    return 0;
}

}  // namespace testsupport
