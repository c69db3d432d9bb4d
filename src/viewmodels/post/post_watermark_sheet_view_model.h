#pragma once

#include "api/post/post_watermark_policy.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>

class ProviderContainer;

struct PostWatermarkSheetState final {
    // The policy edited: the initial one, or the server's after a stale save made the sheet reload.
    PostWatermarkPolicy current;
    bool enabled = false;
    // The chosen scope keys, always in the order of scopeKeys().
    QStringList scopes;
    bool saving = false;
    std::optional<QString> error;
    // The sheet is done: cancelled, saved (result set) or its session ended.
    bool closed = false;
    std::optional<PostWatermarkPolicy> result;

    friend bool operator==(const PostWatermarkSheetState &, const PostWatermarkSheetState &) = default;
};

// The watermark editor's state and actions. It remembers the session (user id and generation) it opened in,
// closes itself without a result when that changes, and drops every late answer of another session. Nothing is
// written before save(); a stale version (40904) reloads the policy and asks the user to review it.
class PostWatermarkSheetViewModel final : public ScreenStateHolder<PostWatermarkSheetState> {
    Q_OBJECT

public:
    PostWatermarkSheetViewModel(ProviderContainer &container, PostWatermarkPolicy initial, bool fromPublisher);
    ~PostWatermarkSheetViewModel() override;

    // "creator", "personal", "community" with their labels, in the order shown and sent.
    [[nodiscard]] static const QStringList &scopeKeys();
    [[nodiscard]] static QString scopeLabel(const QString &key);

    // What opening the sheet needs without one: the session it opens in, and the policy read from the server
    // (an ApiException when that fails).
    using SessionKey = std::pair<std::optional<QString>, qint64>;
    [[nodiscard]] static SessionKey sessionKey(ProviderContainer &container);
    [[nodiscard]] static QCoro::Task<PostWatermarkPolicy> readPolicy(ProviderContainer &container);

    [[nodiscard]] bool fromPublisher() const { return m_fromPublisher; }
    // Switching off is always possible; on only when the policy is available and the author eligible.
    [[nodiscard]] bool canToggle() const;
    [[nodiscard]] bool canEditScopes() const;
    [[nodiscard]] bool sameSession() const;
    [[nodiscard]] QString caption() const;
    [[nodiscard]] QString notice() const;

    void setEnabled(bool enabled);
    void toggleScope(const QString &key);
    // Ignored while saving (cancel and back alike).
    void cancel();
    [[nodiscard]] QCoro::Task<void> save();

protected:
    // A failed save: its message under the buttons, the sheet open for another try.
    void showActionError(const QString &message) override;

private:
    void handleSessionChanged();
    void finish(std::optional<PostWatermarkPolicy> result);
    void adopt(const PostWatermarkPolicy &policy, std::optional<QString> error);

    ProviderContainer &m_container;
    bool m_fromPublisher;
    SessionKey m_session;
};
