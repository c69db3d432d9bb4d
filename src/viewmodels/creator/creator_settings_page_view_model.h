#pragma once

#include "api/interests/interest_category.h"
#include "api/mine/creator_settings.h"
#include "api/mine/mine_privacy_settings.h"
#include "api/post/post_watermark_policy.h"
#include "platform/session/session_identity.h"
#include "providers/async_value.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>
#include <QStringList>

#include <optional>

class ProviderContainer;

struct CreatorSettingsPageState final {
    AsyncValue<CreatorSettings> settings;
    AsyncValue<PostVisibility> visibility;
    AsyncValue<PostWatermarkPolicy> watermark;
    // The last toast to show, told apart from the one before by its serial.
    QString toast;
    quint64 toastSerial = 0;

    // A change of interests awaits review; the last review refused one.
    [[nodiscard]] bool interestPending() const;
    [[nodiscard]] bool interestRejected() const;
    [[nodiscard]] QString watermarkLabel() const;
    [[nodiscard]] QString visibilityLabel() const;
};

// What the interest sheet opens with: the account, the ids the choice starts from, their version and the
// fresh catalogue.
struct CreatorInterestPlan final {
    SessionIdentity identity;
    QStringList baseIds;
    qint64 interestVersion = 0;
    QList<InterestCategory> catalogue;
};

// "创作者设置": the creator settings, the watermark policy and the default post visibility for the page, and its
// writes: each change saved at once over the settings version (a failure toasts the server's message), the
// visibility through its own holder, and a change of the main interests as one review request per selection.
class CreatorSettingsPageViewModel final : public ScreenStateHolder<CreatorSettingsPageState> {
    Q_OBJECT

public:
    static constexpr const char16_t *kSaveFailed = u"保存失败，请稍后重试";
    static constexpr const char16_t *kAccountSwitched = u"账号已切换，请在当前账号重新操作";
    static constexpr const char16_t *kInterestFailed = u"标签变更提交失败，请稍后重试";
    static constexpr const char16_t *kInterestUnchanged = u"主营行业标签没有变化";

    // The container must outlive the holder.
    explicit CreatorSettingsPageViewModel(ProviderContainer &container);
    ~CreatorSettingsPageViewModel() override;

    // Saves the settings; a success shows no toast (the row shows the new value).
    QCoro::Task<bool> save(CreatorSettings settings);
    QCoro::Task<bool> saveDirectMessage(QString policy);
    // Off with text keeps the text; an empty text is cleared (sent as null).
    QCoro::Task<bool> saveAutoReply(bool enabled, QString content);
    QCoro::Task<bool> saveVisibility(PostVisibility visibility);
    // The watermark sheet saved a policy: read it again.
    void watermarkChanged();
    // Reads the latest settings, ignoring a failure.
    QCoro::Task<void> refreshLatest();
    // Pull to refresh: the settings and the visibility at once.
    QCoro::Task<void> refreshAll();
    // "返回我的" of a not-yet creator: the mine page reads the account again.
    void refreshMine();

    // The first half of a change of interests: the latest settings and catalogue, or none when there is no
    // settings value or the flow failed (its toast shown).
    QCoro::Task<std::optional<CreatorInterestPlan>> prepareInterestChange();
    // The second half with the sheet's answer: unchanged, switched account, or one review request.
    QCoro::Task<bool> submitInterestChange(CreatorInterestPlan plan, QStringList chosen);

    // The pure labels of the rows.
    [[nodiscard]] static QString interestSummary(const QList<CreatorInterest> &interests);
    [[nodiscard]] static QString directMessageLabel(const QString &policy);
    [[nodiscard]] static QString dateLabel(const std::optional<QString> &text);
    // The answer holds the same ids as the base, in any order.
    [[nodiscard]] static bool sameSelection(const QStringList &base, const QStringList &chosen);

protected:
    void showActionError(const QString &message) override;

private:
    void readShared();
    void showToast(const QString &message);
    // The mine tab shows the creator's state: it reads it again.
    void publishSettingsChanged();
    void reportInterestFailure(const std::exception_ptr &failure);

    ProviderContainer &m_container;
};
