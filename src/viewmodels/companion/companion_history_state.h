#pragma once

#include "providers/provider_subscription.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

class Clock;
class PagedStore;
class ProviderContainer;

// What the history list shows besides its rows: the command runner's state for the banner.
struct CompanionHistoryView final {
    bool commandRunning = false;
    std::exception_ptr commandFailure;

    friend bool operator==(const CompanionHistoryView &, const CompanionHistoryView &) = default;
};

// "我的服务记录": the staff member's service segments, page by page through the history provider, and the opening
// of one segment's record, after which every loaded page reads again.
class CompanionHistoryState final : public ScreenStateHolder<CompanionHistoryView> {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kOpenInterval { 500 };
    // Shows the location and completes when that page closed.
    using Push = std::function<QCoro::Task<void>(QString location)>;

    // The container and the clock must outlive the holder.
    CompanionHistoryState(ProviderContainer &container, Clock &clock);
    ~CompanionHistoryState() override;

    // The paged segments, de-duplicated by id.
    [[nodiscard]] std::shared_ptr<PagedStore> list() const { return m_list; }
    // Reads the first page again and completes when it settled.
    QCoro::Task<void> refresh();
    // Opens the record of the segment through push, one at a time and not again within 500 ms; once it closed,
    // every page of the history reads again. Whether it opened.
    QCoro::Task<bool> open(QString assignmentId, Push push);
    void dismissError();

protected:
    void showActionError(const QString &) override {}

private:
    void recompute();

    ProviderContainer &m_container;
    std::shared_ptr<PagedStore> m_list;
    ProviderSubscription m_commands;
    ProviderSubscription m_identity;
};
