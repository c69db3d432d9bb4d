#pragma once

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

struct HomeBanner;
class BannerUrlOpener;
class QWidget;
class RouteNavigator;

namespace HomeOperationOpening {

// Opens the banner's target: pushes go through the navigator's guarded push; an address goes to the opener
// inside the navigator's navigation guard, and a refused address shows the toast "无法打开该链接" over context
// while context is still shown.
QCoro::Task<void> open(QPointer<RouteNavigator> navigator, QPointer<QWidget> context,
    std::shared_ptr<BannerUrlOpener> opener, HomeBanner banner);

inline const QString kCannotOpenLink = QStringLiteral("无法打开该链接");

} // namespace HomeOperationOpening
