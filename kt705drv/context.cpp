// The driver's one process-wide state.
#include "context.h"

namespace kt705drv {

DriverContext g_driver;

}  // namespace kt705drv
