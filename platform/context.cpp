#include "platform/context.h"

namespace platform {

PlatformContext& context() {
    static PlatformContext c;
    return c;
}

}  // namespace platform
