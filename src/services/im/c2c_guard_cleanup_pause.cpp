#include "services/im/c2c_guard_cleanup_pause.h"
