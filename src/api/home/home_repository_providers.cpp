/*
 * Builds the home repository from the watched network client and the system clock, so a replaced
 * client leads to a new repository.
 */
#include "api/home/home_repository_providers.h"

#include "api/client/network_client_providers.h"
#include "api/home/network_home_repository.h"
#include "providers/ref.h"
#include "utils/clock.h"

const Provider<std::shared_ptr<HomeRepository>> homeRepositoryProvider(
    "homeRepositoryProvider", [](Ref &ref) -> std::shared_ptr<HomeRepository> {
        return std::make_shared<NetworkHomeRepository>(ref.watch(networkClientProvider), Clock::system());
    });
