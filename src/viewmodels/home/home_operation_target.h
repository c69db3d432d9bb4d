#pragma once

#include <QString>

#include <optional>

struct HomeBanner;

// What a tap on a home banner or category operation row opens.
struct HomeOperationTarget final {
    enum class Kind {
        Nothing,
        Push, // `location` inside the app
        ExternalUrl, // `url` in the external browser, when the opener accepts it
    };
    Kind kind = Kind::Nothing;
    QString location;
    std::optional<QString> url;

    // "creator" with a creator id: the creator's page; "activity": the activity's page, or the legacy
    // "/home/activity" without an id; "url": the target address; anything else: nothing.
    [[nodiscard]] static HomeOperationTarget of(const HomeBanner &banner);

    friend bool operator==(const HomeOperationTarget &, const HomeOperationTarget &) = default;
};
