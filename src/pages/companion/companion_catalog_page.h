#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class AppRouter;
class PageNavigation;
class CompanionAsyncView;
class CompanionCatalogState;
struct CompanionCatalogView;
class CompanionScaffold;
class ProviderContainer;
class QToolButton;
class QVBoxLayout;
struct CompanionProduct;

// "/companion": "预约服务", the bookable products with a reserve button each, the notice while new bookings are
// closed and the shortcut to "我的预约". With "requote_booking_id" it is "选择重新预约的服务", the product choice of a
// requote: the chosen product's reservation opens with that id.
class CompanionCatalogPage final : public QWidget {
    Q_OBJECT

public:
    CompanionCatalogPage(std::unique_ptr<CompanionCatalogState> state, QPointer<PageNavigation> navigation, QWidget *parent = nullptr);
    ~CompanionCatalogPage() override;

    // The catalog at "/companion" and the bookings list at "/companion/bookings".
    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] CompanionCatalogState *state() const { return m_state.get(); }
    [[nodiscard]] CompanionScaffold *scaffold() const { return m_scaffold; }
    [[nodiscard]] CompanionAsyncView *statusSection() const { return m_status; }
    [[nodiscard]] CompanionAsyncView *catalogSection() const { return m_catalog; }
    [[nodiscard]] QToolButton *bookingsButton() const { return m_bookings; }
    // Whether a pull to refresh runs.
    [[nodiscard]] bool refreshing() const { return m_refreshing; }

private:
    void render();
    QWidget *products(const QList<CompanionProduct> &items);
    void push(const QString &location);
    void pullToRefresh();

    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<CompanionCatalogState> m_state;
    CompanionScaffold *m_scaffold = nullptr;
    CompanionAsyncView *m_status = nullptr;
    CompanionAsyncView *m_catalog = nullptr;
    QToolButton *m_bookings = nullptr;
    bool m_refreshing = false;
    // What the sections show now, so an unchanged value keeps its views.
    std::unique_ptr<CompanionCatalogView> m_shown;
};
