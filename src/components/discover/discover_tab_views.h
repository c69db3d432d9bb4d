#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

// The small fixed views of a discover tab: the notice row with "重试", the placeholders of a first load, the
// error view with "重新加载", a centred empty text and a section title.
class DiscoverTabViews final {
public:
    DiscoverTabViews() = delete;

    [[nodiscard]] static QWidget *notice(const QString &message, std::function<void()> onRetry);
    // Blocks of the given heights, gap apart, under the view key.
    [[nodiscard]] static QWidget *skeleton(const QList<int> &heights, int gap, const QString &key);
    [[nodiscard]] static QWidget *postSkeleton();
    [[nodiscard]] static QWidget *communitySkeleton();
    [[nodiscard]] static QWidget *error(std::function<void()> onReload);
    [[nodiscard]] static QWidget *emptyText(const QString &text);
    [[nodiscard]] static QWidget *sectionTitle(const QString &text);
};
