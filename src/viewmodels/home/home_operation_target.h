#pragma once

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

struct HomeBanner;
class BannerUrlOpener;
class QWidget;
class RouteNavigator;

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

namespace HomeOperationOpening {

// Opens the banner's target: pushes go through the navigator's guarded push; an address goes to the opener
// inside the navigator's navigation guard, and a refused address shows the toast "无法打开该链接" over context
// while context is still shown.
QCoro::Task<void> open(QPointer<RouteNavigator> navigator, QPointer<QWidget> context,
    std::shared_ptr<BannerUrlOpener> opener, HomeBanner banner);

inline const QString kCannotOpenLink = QStringLiteral("无法打开该链接");

} // namespace HomeOperationOpening
