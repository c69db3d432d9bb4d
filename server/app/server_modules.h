#pragma once

#include <memory>
#include <vector>

class ServerModule;

// Every endpoint family of the local platform, in the order they are set up and seeded.
[[nodiscard]] std::vector<std::unique_ptr<ServerModule>> createServerModules();
