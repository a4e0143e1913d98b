// The counter behind every handle value of the capture library.
#include "handle_registry.h"

namespace kt705api {

intptr_t NextHandleValue() {
    static intptr_t last = 0;
    return ++last;
}

}  // namespace kt705api
