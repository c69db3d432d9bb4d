#pragma once

#include "core/server_module.h"

#include <memory>

class CreatorPresenter;
class HallSummaryResource;
class HomeResource;
class PostPresenter;

// The home tab: its categories, banners and operation cards, and the live summaries of the hall of fame.
class HomeModule final : public ServerModule {
public:
    HomeModule();
    ~HomeModule() override;

    [[nodiscard]] const char *name() const override { return "home"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &context, const Json &world) override;
    void registerRoutes(ServerContext &context) override;

private:
    std::unique_ptr<CreatorPresenter> m_creators;
    std::unique_ptr<PostPresenter> m_posts;
    std::unique_ptr<HomeResource> m_home;
    std::unique_ptr<HallSummaryResource> m_hall;
};
