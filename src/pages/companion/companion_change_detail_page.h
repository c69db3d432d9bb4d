#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class AppRouter;
class PageNavigation;
class CompanionAsyncView;
class CompanionChangeDetailState;
class CompanionScaffold;
class ProviderContainer;
class QToolButton;
struct CompanionBooking;
struct CompanionChange;

// "/companion/bookings/:booking_id/changes/:change_id": one schedule change of a booking (its status, the new
// times, the price difference, both parties' answers) and the decisions the service leaves the viewer. A
// decision that costs more points to the phone app; the others are confirmed in a dialog and sent.
class CompanionChangeDetailPage final : public QWidget {
    Q_OBJECT

public:
    CompanionChangeDetailPage(std::unique_ptr<CompanionChangeDetailState> state, QPointer<PageNavigation> navigation,
        QWidget *parent = nullptr);
    ~CompanionChangeDetailPage() override;

    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] CompanionChangeDetailState *state() const { return m_state.get(); }
    [[nodiscard]] CompanionScaffold *scaffold() const { return m_scaffold; }

    // The dialog a decision asks for before it is sent, by decision.
    static QString confirmTitle(const QString &decision);
    static inline const QString kConfirmMessage = QStringLiteral("请核对本次时间、服务时长与费用。");

private:
    void render();
    void act(const QString &decision);
    [[nodiscard]] QWidget *details(const CompanionChange &change, const CompanionBooking &booking, bool running);
    [[nodiscard]] static QWidget *notice(const QString &text, const QString &key);

    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<CompanionChangeDetailState> m_state;
    CompanionScaffold *m_scaffold = nullptr;
    CompanionAsyncView *m_body = nullptr;
    QToolButton *m_refresh = nullptr;
    // Which read the error panel's "重新加载" repeats.
    bool m_retryBooking = false;
    // What the body shows now, so an equal state is not built again.
    QString m_shownKey;
};
