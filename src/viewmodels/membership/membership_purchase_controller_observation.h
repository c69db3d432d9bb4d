#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ClockTimer;
class MembershipPurchaseControllerContext;

// What a shown membership screen keeps running: the membership transition timer (only without a store, which has
// its own) and the one-second payment countdown while a screen or the order progress observes the original order.
class MembershipPurchaseControllerObservation final {
public:
    // What the observation asks of the controller and the reads.
    struct Links {
        // Signals the screens without any other change (a countdown tick).
        std::function<void()> raiseState = [] {};
        // The membership reached its transition time: a refresh.
        std::function<void()> transitionReached = [] {};
    };

    explicit MembershipPurchaseControllerObservation(MembershipPurchaseControllerContext &context);
    ~MembershipPurchaseControllerObservation();

    void setLinks(Links links) { m_links = std::move(links); }

    quint64 startMembershipObservation(std::function<bool()> isVisible);
    void stopMembershipObservation(std::optional<quint64> token = std::nullopt);
    void scheduleTransition();
    void schedulePaymentCountdown();
    void stopCountdown();

private:
    [[nodiscard]] std::optional<std::chrono::milliseconds> untilTransition() const;
    void onTransitionTimer();
    void onCountdownTick();

    MembershipPurchaseControllerContext &m_context;
    Links m_links;
    std::unique_ptr<ClockTimer> m_transitionTimer;
    std::optional<QString> m_armedTransitionKey;
    std::unique_ptr<ClockTimer> m_countdownTimer;
    std::function<bool()> m_observationVisible;
    std::optional<quint64> m_observationToken;
    quint64 m_lastObservationToken = 0;
};
