#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "async/fire_and_forget.h"
#include "components/membership/membership_read_lifecycle.h"
#include "providers/state_holder.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class AppRouter;
class MembershipPurchaseScaffold;
class QPushButton;
class QVBoxLayout;

// The sections of a support screen that follow its holder's state: replaced whole on every change.
class MembershipSupportSections final : public QWidget {
    Q_OBJECT

public:
    explicit MembershipSupportSections(QWidget *parent = nullptr);

    // Takes ownership of the views; none are skipped.
    void replace(const QList<QWidget *> &views);

private:
    QVBoxLayout *m_layout = nullptr;
};

// An outlined button of a support screen.
[[nodiscard]] QPushButton *membershipSupportButton(
    const QString &text, bool enabled, const QString &objectName, std::function<void()> onClick);

// The membership scaffold of a support screen, going back through the router's navigation (a pop, or the
// membership center when nothing can be popped), refreshed from its bar by onRefresh when given.
[[nodiscard]] MembershipPurchaseScaffold *membershipSupportScaffold(const QString &title, QList<QWidget *> content,
    QPointer<AppRouter> router, std::function<QCoro::Task<void>()> onRefresh = {});

// Pushes the location over the page through the guarded navigation of its router.
void membershipSupportOpen(QPointer<AppRouter> router, QWidget *page, const QString &location);

// Keeps a support page on the holder its source gives (a controller with refresh() and disposed()): renders on
// every change, moves to the source's new holder once the one followed was disposed (an account change builds a
// new one), and refreshes the holder through a read lifecycle each time the page becomes current.
template<class C> class MembershipSupportHolder final {
public:
    using Source = std::function<std::shared_ptr<C>()>;

    MembershipSupportHolder(QWidget *page, Source source)
        : m_page(page)
        , m_source(std::move(source))
        , m_holder(m_source())
    {
    }
    // The holder may still change while the page goes (its provider disposes it once nobody watches).
    ~MembershipSupportHolder() { QObject::disconnect(m_connection); }
    MembershipSupportHolder(const MembershipSupportHolder &) = delete;
    MembershipSupportHolder &operator=(const MembershipSupportHolder &) = delete;

    [[nodiscard]] const std::shared_ptr<C> &get() const { return m_holder; }
    // A refresh of the holder followed now, not awaited.
    [[nodiscard]] std::function<void()> refresher() const
    {
        return [weak = std::weak_ptr<C>(m_holder)] {
            if (const auto holder = weak.lock())
                fireAndForget(holder->refresh());
        };
    }

    // Starts following; render draws the page from get().
    void follow(std::function<void()> render)
    {
        m_render = std::move(render);
        bind();
    }

private:
    void bind()
    {
        QObject::disconnect(m_connection);
        delete m_lifecycle;
        m_connection = QObject::connect(m_holder.get(), &StateHolderBase::stateChanged, m_page, [this] {
            if (!m_holder->disposed()) {
                m_render();
                return;
            }
            QMetaObject::invokeMethod(m_page, [this] {
                if (const auto now = m_source(); now && now != m_holder) {
                    m_holder = now;
                    bind();
                }
            }, Qt::QueuedConnection);
        });
        MembershipReadLifecycle::Options options;
        options.onRefresh = refresher();
        m_lifecycle = new MembershipReadLifecycle(m_page, std::move(options));
        m_render();
    }

    QWidget *m_page;
    Source m_source;
    std::shared_ptr<C> m_holder;
    std::function<void()> m_render;
    MembershipReadLifecycle *m_lifecycle = nullptr;
    QMetaObject::Connection m_connection;
};
