#pragma once

#include "services/payment/purchase_section.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ClockTimer;
class PurchaseChannelListening;
struct PurchaseChannelObservation;

// The purchase engine's observations: the channel's, of an order of this journal scope whose facts changed on the
// platform side, and a screen's of one order, whose transition time makes it re-read while the screen is visible.
class PurchaseObservationSection final : public PurchaseSection {
public:
    // The longest single wait of the order transition timer: what a QTimer holds (INT_MAX ms, about 24.8
    // days). A later transition is waited for in turns of at most this long.
    static constexpr std::chrono::milliseconds kLongestTransitionWait { 2'147'483'647 };

    // What an observation asks of the other sections.
    struct Links {
        // The channel changed the original's order: the original is queried.
        std::function<QCoro::Task<void>()> recover;
        // The observed order reached its transition time.
        std::function<QCoro::Task<void>(QString orderId)> refreshOrder;
    };

    explicit PurchaseObservationSection(PurchaseStore &store);
    ~PurchaseObservationSection() override;

    void setLinks(Links links) { m_links = std::move(links); }

    // Listens to the channel's observations until dispose().
    void listenToChannel();
    void dispose();

    // Observes one order: its transition time makes it re-read while `isVisible` answers true (none counts
    // as visible). Gives the token that stops this observation.
    quint64 startObserving(QString orderId, std::function<bool()> isVisible = {});
    // Stops the observation of the token, or whatever observation runs when none is given.
    void stopObserving(std::optional<quint64> token = std::nullopt);
    // The observing screen gave a visibility callback and it answers true.
    [[nodiscard]] bool orderObservationVisible() const;
    // Sets the observed order's transition timer anew (after a read of it).
    void scheduleOrderTransition();

private:
    void onChannelObservation(const PurchaseChannelObservation &observation);
    void cancelOrderTransition();
    [[nodiscard]] std::optional<std::chrono::milliseconds> untilOrderTransition() const;
    void onTransitionTimer();

    Links m_links;
    std::unique_ptr<PurchaseChannelListening> m_subscription;
    std::unique_ptr<ClockTimer> m_transitionTimer;
    std::optional<QString> m_armedTransitionKey;
    std::optional<quint64> m_observationToken;
    std::function<bool()> m_observationVisible;
    quint64 m_lastObservationToken = 0;
};
