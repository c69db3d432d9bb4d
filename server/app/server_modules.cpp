#include "app/server_modules.h"

#include "api/accounts_module.h"

std::vector<std::unique_ptr<ServerModule>> createServerModules()
{
    std::vector<std::unique_ptr<ServerModule>> modules;
    modules.push_back(std::make_unique<AccountsModule>());
    return modules;
}
