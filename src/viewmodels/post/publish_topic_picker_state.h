#pragma once

#include "api/feed/content_topic.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class FeedRepository;

struct PublishTopicPickerFields final {
    bool loading = false;
    bool failed = false;
    bool retrying = false;
    QList<ContentTopic> topics;
    QList<ContentTopic> selected;

    friend bool operator==(const PublishTopicPickerFields &, const PublishTopicPickerFields &) = default;
};

// The topic sheet of the publish editor: every topic of the server, at most three chosen, the activity's topic
// (when given) never deselected. Only the sheet's "完成" hands the selection back. A retry runs as the sheet's one
// action.
class PublishTopicPickerState final : public ScreenStateHolder<PublishTopicPickerFields> {
    Q_OBJECT

public:
    PublishTopicPickerState(
        std::shared_ptr<FeedRepository> repository, QList<ContentTopic> initial, std::optional<qint64> lockedTopicId);
    ~PublishTopicPickerState() override;

    [[nodiscard]] bool isSelected(qint64 id) const;
    [[nodiscard]] QString countText() const;
    // The first load; later calls join nothing and do nothing.
    [[nodiscard]] QCoro::Task<void> load();
    // Ignored while a retry runs.
    [[nodiscard]] QCoro::Task<void> retry();
    void toggle(const ContentTopic &topic);

Q_SIGNALS:
    void toastRequested(const QString &message);

protected:
    // A failed read shows the sheet's retry row; no message.
    void showActionError(const QString &) override {}

private:
    [[nodiscard]] QCoro::Task<void> fetch();

    std::shared_ptr<FeedRepository> m_repository;
    std::optional<qint64> m_lockedTopicId;
    bool m_started = false;
};
