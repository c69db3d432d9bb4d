#pragma once

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>

class PageNavigation;
class QWidget;

// Asks a yes-or-no question over page as the one modal of its navigator: ask shows it and answers whether the
// user agreed. False when the page or its router went, when another modal is open, or when the user declined.
[[nodiscard]] QCoro::Task<bool> askModalQuestion(
    QPointer<PageNavigation> navigation, QPointer<QWidget> page, std::function<QCoro::Task<bool>(QWidget *page)> ask);
