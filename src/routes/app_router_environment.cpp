/*
 * Gives the abstract router environment its out-of-line, defaulted destructor.
 */
#include "routes/app_router_environment.h"

AppRouterEnvironment::~AppRouterEnvironment() = default;
