#pragma once

#include "api/companion/companion_booking_threads.h"
#include "api/companion/companion_page.h"
#include "providers/async_value.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class AppRouter;
class CompanionAsyncView;
class CompanionMessageBookingSummary;
class CompanionMessagesState;
class CompanionMessageRowDelegate;
class CompanionScaffold;
class NuvoListView;
class NuvoLabel;
class ProviderContainer;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;

// "/companion/bookings/:booking_id/messages": "服务沟通", the service messages of one booking between its buyer and
// its staff member: the booking above, one page of the thread (the latest at the bottom), and the composer below,
// open only while the server allows "messages" on the booking.
class CompanionMessagesPage final : public QWidget {
    Q_OBJECT

public:
    CompanionMessagesPage(std::unique_ptr<CompanionMessagesState> state, QPointer<AppRouter> router, QWidget *parent = nullptr);
    ~CompanionMessagesPage() override;

    // The messages page and the payment, refund and dispute record pages of a booking.
    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] CompanionMessagesState *state() const { return m_state.get(); }
    [[nodiscard]] CompanionScaffold *scaffold() const { return m_scaffold; }
    [[nodiscard]] CompanionAsyncView *thread() const { return m_thread; }
    [[nodiscard]] CompanionMessageBookingSummary *summary() const { return m_summary; }
    [[nodiscard]] QPlainTextEdit *composer() const { return m_composer; }
    [[nodiscard]] QToolButton *sendButton() const { return m_send; }
    [[nodiscard]] NuvoLabel *blockedReason() const { return m_reason; }
    // The list of the shown page's messages, oldest at the top; null while no page is shown.
    [[nodiscard]] NuvoListView *threadList() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    [[nodiscard]] QWidget *threadView(const CompanionPage<CompanionMessage> &page);
    void push(const QString &location);
    void send();

    QPointer<AppRouter> m_router;
    std::unique_ptr<CompanionMessagesState> m_state;
    CompanionScaffold *m_scaffold = nullptr;
    CompanionMessageBookingSummary *m_summary = nullptr;
    CompanionAsyncView *m_thread = nullptr;
    NuvoLabel *m_reason = nullptr;
    QPlainTextEdit *m_composer = nullptr;
    NuvoLabel *m_counter = nullptr;
    QToolButton *m_send = nullptr;
    // What the thread was last built from: it is built again only when these change.
    AsyncValue<CompanionPage<CompanionMessage>> m_shownMessages;
    QString m_shownUser;
    bool m_threadShown = false;
    CompanionMessageRowDelegate *m_delegate = nullptr;
    QPointer<NuvoListView> m_threadList;
};
