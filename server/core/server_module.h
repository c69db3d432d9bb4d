#pragma once

#include "core/json.h"

struct ServerContext;

// One endpoint family of the platform (accounts, feed, chat groups ...): its tables, its share of the sample
// world, and its routes. Modules are set up in the order of server_modules.cpp; a later one may read what an
// earlier one seeded.
class ServerModule {
public:
    virtual ~ServerModule() = default;

    [[nodiscard]] virtual const char *name() const = 0;
    // CREATE TABLE IF NOT EXISTS ...; runs at every start.
    virtual void createSchema(ServerContext &context) = 0;
    // Fills the family's tables from its sample-world document (the JSON file named after the module, or null
    // when there is none); runs once, on an empty database or after --reset, inside one transaction.
    virtual void seed(ServerContext &context, const Json &world) = 0;
    virtual void registerRoutes(ServerContext &context) = 0;
};
