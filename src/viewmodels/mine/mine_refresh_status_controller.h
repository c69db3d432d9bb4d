#pragma once

#include "providers/state_holder.h"

#include <QString>

#include <optional>

// Whether a foreground refresh of the own profile runs, and the text of the last one that failed.
struct MineRefreshStatus final {
    bool isRefreshing = false;
    std::optional<QString> failureMessage;

    friend bool operator==(const MineRefreshStatus &, const MineRefreshStatus &) = default;
};

// The mine tab's refresh indicator and its failure line. One controller per session identity.
class MineRefreshStatusController final : public StateHolder<MineRefreshStatus> {
    Q_OBJECT

public:
    explicit MineRefreshStatusController(QObject *parent = nullptr);

    // Back to not refreshing, without a message.
    void build();
    void start();
    void succeed();
    // Ends the refresh and keeps the message shown so far.
    void finish();
    // Ends the refresh; the shown profile stays and says it is the last one loaded.
    void fail();

    static constexpr const char16_t *kRefreshFailed = u"刷新失败，当前展示上次内容";
};
