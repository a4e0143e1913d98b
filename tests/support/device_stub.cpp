// Stand-in for the settings module in test programs built before it exists.
#include "device.h"

Config config_value;
