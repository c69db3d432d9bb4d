#pragma once

#include "async/fire_and_forget.h"
#include "components/membership/membership_read_lifecycle.h"

#include <QString>
#include <QStringList>

#include <memory>

class QVBoxLayout;
class QWidget;

// The column both order screens rebuild on every change of their holder, and the notices shown in it.
class MembershipOrderScreenBody final {
public:
    MembershipOrderScreenBody();

    // The column, for the screen's frame (which takes it over).
    [[nodiscard]] QWidget *widget() const { return m_widget; }
    [[nodiscard]] QVBoxLayout *layout() const { return m_layout; }
    // Each notice as "title\nbody", top to bottom.
    [[nodiscard]] const QStringList &notices() const { return m_notices; }

    // Empties the column. The old views may be the sender of the click that changed the holder: they go once
    // control returns to the event loop.
    void clear();
    void addWidget(QWidget *widget);
    void addNotice(const QString &title, const QString &body);

private:
    QWidget *m_widget = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QStringList m_notices;
};

// The read lifecycle of an order screen's holder: it refreshes the holder and hands it the visibility test for
// its observations, for as long as the holder lives.
template<class Holder> MembershipReadLifecycle::Options membershipOrderLifecycle(const std::shared_ptr<Holder> &holder)
{
    const std::weak_ptr<Holder> weak = holder;
    return { .onRefresh =
                 [weak] {
                     if (const auto held = weak.lock())
                         fireAndForget(held->refresh());
                 },
        .refreshOnResume = false,
        .startObservation =
            [weak](std::function<bool()> visible) {
                const auto held = weak.lock();
                return held ? held->startObservation(std::move(visible)) : QVariant();
            },
        .stopObservation =
            [weak](const QVariant &token) {
                if (const auto held = weak.lock())
                    held->stopObservation(token);
            } };
}
