#pragma once

#include "api/activity/activity_detail.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>
#include <QtGlobal>

#include <optional>

class ProviderContainer;

struct ActivityDetailState final {
    enum class Phase { Loading, Failed, Loaded };

    Phase phase = Phase::Loading;
    std::optional<ActivityDetail> detail;
};

// The one action of an activity's bottom bar.
struct ActivityDetailAction final {
    enum class Kind { ViewEntry, Participate, Blocked };

    Kind kind = Kind::Blocked;
    QString label;
    // Where pressing it leads; empty when it is disabled.
    QString location;

    friend bool operator==(const ActivityDetailAction &, const ActivityDetailAction &) = default;
};

// An activity's detail screen: follows the kept detail of the activity (shown at once when it was loaded before),
// and retries after a failure while the failure stays on screen until the new result arrives.
class ActivityDetailViewModel final : public ScreenStateHolder<ActivityDetailState> {
    Q_OBJECT

public:
    // The container must outlive the view model.
    ActivityDetailViewModel(ProviderContainer &container, qint64 activityId, QObject *parent = nullptr);

    [[nodiscard]] qint64 activityId() const { return m_activityId; }
    void retry();

    // The user's own entry first, else joining, else the reason it is not possible.
    [[nodiscard]] static ActivityDetailAction actionFor(const ActivityDetail &detail);
    // "2026-01-05T10:00:00+08:00" gives "2026.01.05"; a text shorter than 10 characters is shown unchanged.
    [[nodiscard]] static QString dateText(const QString &serverText);
    // "活动时间：" with the two dates.
    [[nodiscard]] static QString periodText(const ActivityDetail &detail);

protected:
    // Runs no action: a failed read is the failed phase.
    void showActionError(const QString &message) override;

private:
    ProviderContainer *m_container;
    qint64 m_activityId;
};
