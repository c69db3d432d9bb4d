#pragma once

#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_section_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class ClockTimer;
class GroupCaptureCoordinator;

// The group capture context of a conversation screen: its surface registration and the reload of the messages
// the capture notices may have brought in.
struct ConversationCaptureState final {
    QString captureSurfaceKey;
    bool captureRegistered = false;
    bool captureContextLoading = false;
    bool captureRehydrationPending = false;
    bool captureRehydrating = false;
    int captureRetryCount = 0;
};

// Registers a visible group page with the capture coordinator (retried after 1, 2 and 4 s while it fails), tells
// it when the surface's visibility may have changed, and once registered reloads the newest 100 messages so that
// capture notices that arrived earlier show.
class ConversationCaptureHolder final : public ConversationSectionHolder<ConversationCaptureState> {
    Q_OBJECT

public:
    static constexpr qint64 kCaptureReloadSize = 100;

    ConversationCaptureHolder(ConversationPageContext &context, ConversationHistoryHolder &timeline);
    ~ConversationCaptureHolder() override;

    // Group pages take the coordinator (it may be absent).
    void start();
    // Unregisters the surface and stops the retry.
    void teardown();

    QCoro::Task<void> prepareCaptureContext(bool refresh = false);
    QCoro::Task<void> rehydrateCaptureMessages();
    void captureSurfaceVisibilityChanged();
    [[nodiscard]] bool captureSurfaceVisible() const;
    [[nodiscard]] bool captureRetryArmed() const;
    void setRehydrationPending(bool pending);
    void resetRetries();
    void stopRetry();

private:
    void armCaptureRetry();

    ConversationHistoryHolder &m_timeline;
    std::shared_ptr<GroupCaptureCoordinator> m_captureCoordinator;
    std::unique_ptr<ClockTimer> m_captureRetryTimer;
};
