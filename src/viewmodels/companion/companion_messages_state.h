#pragma once

#include "api/companion/companion_booking.h"
#include "api/companion/companion_booking_threads.h"
#include "api/companion/companion_page.h"
#include "providers/async_value.h"
#include "providers/provider_subscription.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

class PagedStore;
class ProviderContainer;

struct CompanionMessagesView final {
    QString bookingId;
    AsyncValue<CompanionBooking> booking;
    // None for the latest page, else the cursor of the older page shown.
    std::optional<QString> viewedCursor;
    AsyncValue<CompanionPage<CompanionMessage>> messages;
    // The composer's text as typed; a failed send leaves it as it is.
    QString composer;
    bool sending = false;
    bool commandRunning = false;
    std::exception_ptr commandFailure;
    // The signed-in user's id, empty when signed out.
    QString userId;

    // Whether the server lets the viewer send now: the booking loaded (not reloading), without error, with the
    // action "messages".
    [[nodiscard]] bool canSend() const;
    // Why sending is off, empty while it is on.
    [[nodiscard]] QString sendBlockedReason() const;
    [[nodiscard]] bool busy() const { return sending || commandRunning; }
    [[nodiscard]] bool composerEnabled() const { return canSend() && !busy(); }
    [[nodiscard]] bool isMine(const CompanionMessage &message) const
    {
        return !userId.isEmpty() && userId == message.senderUserId;
    }

    friend bool operator==(const CompanionMessagesView &, const CompanionMessagesView &) = default;
};

// "服务沟通": one booking's thread, one page at a time (the latest or an older one), the booking it is about and
// the composer. A message goes through the one companion command runner under the key "message-" + the booking
// id with the payload {"text"}, so a resend of the same text after a failure reuses its idempotency key.
class CompanionMessagesState final : public ScreenStateHolder<CompanionMessagesView> {
    Q_OBJECT

public:
    static constexpr int kTextLimit = 2000;
    static inline const QString kLoadingReason = QStringLiteral("正在确认预约状态，暂时无法发送消息。");
    static inline const QString kErrorReason = QStringLiteral("预约状态未能更新，发送已暂停，请重试或联系平台客服。");
    static inline const QString kNotAllowedReason = QStringLiteral("当前不可发送消息，请返回预约查看权限或联系平台客服。");

    // The container must outlive the holder.
    CompanionMessagesState(ProviderContainer &container, QString bookingId);
    ~CompanionMessagesState() override;

    void setComposer(const QString &text);
    // "查看更早消息" (the page's next cursor) and "返回最新消息" (none).
    void showPage(std::optional<QString> cursor);
    // Sends the trimmed composer text when the booking read now allows it; on success the composer is cleared
    // (unless it was edited meanwhile), the latest page is shown and every messages page reads again. A failure
    // keeps the text and is the runner's banner. Whether it was sent.
    QCoro::Task<bool> send();
    // Reads the shown page and the booking again and completes once both settled.
    QCoro::Task<void> refresh();
    void retryBooking();
    void retryMessages();
    void dismissError();

    // The rows of the page shown, oldest first so the newest is at the bottom: a store of the page as it was read,
    // made anew whenever the page or the signed-in user shown changes (a page is replaced, never extended); null
    // before the first page came. The view starts it once its list is made.
    [[nodiscard]] const std::shared_ptr<PagedStore> &threadRows() const { return m_threadRows; }

protected:
    void showActionError(const QString &) override {}

private:
    void listenMessages();
    void recompute();

    ProviderContainer &m_container;
    ProviderSubscription m_booking;
    ProviderSubscription m_messages;
    ProviderSubscription m_commands;
    ProviderSubscription m_session;
    std::shared_ptr<PagedStore> m_threadRows;
};
