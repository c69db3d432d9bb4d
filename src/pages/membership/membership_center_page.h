#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class MembershipCenterState;
class MembershipNavigationRow;
class MembershipPurchaseScaffold;
class MembershipReadFeedback;
class MembershipReadLifecycle;
class MembershipStatusSummary;
class PageNavigation;
class QLabel;
class QPushButton;
class QVBoxLayout;

// "会员中心" on "/membership": who the member is, every membership service, the three plans with their display
// prices and the way to the checkout, which opens only after the price was read again. On this desktop the
// checkout button stays disabled: purchases run only in the native iOS app.
class MembershipCenterPage final : public QWidget {
    Q_OBJECT

public:
    explicit MembershipCenterPage(std::unique_ptr<MembershipCenterState> viewModel, QWidget *parent = nullptr);
    ~MembershipCenterPage() override;

    // The router's navigation, which the center goes back (a pop, or "/mine" when there is nothing to pop) and opens
    // others through (guarded pushes), and showing the membership terms.
    void setNavigation(PageNavigation *navigation, std::function<void()> openTerms);

    [[nodiscard]] MembershipCenterState *viewModel() const { return m_viewModel.get(); }
    [[nodiscard]] MembershipPurchaseScaffold *scaffold() const { return m_scaffold; }
    [[nodiscard]] MembershipReadLifecycle *lifecycle() const { return m_lifecycle; }
    [[nodiscard]] MembershipStatusSummary *statusSummary() const { return m_summary; }
    [[nodiscard]] MembershipReadFeedback *statusFeedback() const { return m_statusFeedback; }
    [[nodiscard]] MembershipReadFeedback *catalogFeedback() const { return m_catalogFeedback; }
    [[nodiscard]] const QList<QPushButton *> &planButtons() const { return m_planButtons; }
    [[nodiscard]] QPushButton *checkoutButton() const { return m_checkout; }
    // The row with this title, or null when the center does not show it.
    [[nodiscard]] MembershipNavigationRow *row(const QString &title) const;
    // The titles of the rows in the order shown.
    [[nodiscard]] QStringList rowTitles() const;
    // The texts shown beside the cards, in order.
    [[nodiscard]] QStringList notes() const;

private:
    void render();
    void followController();
    void addRow(const QString &title, const std::optional<QString> &subtitle, std::function<void()> onTap);
    void addNote(const QString &text);
    void open(const QString &location);
    void goBack();
    QCoro::Task<void> showProblem(QString problem);

    std::unique_ptr<MembershipCenterState> m_viewModel;
    QPointer<PageNavigation> m_navigation;
    std::function<void()> m_openTerms;
    MembershipPurchaseScaffold *m_scaffold = nullptr;
    MembershipReadLifecycle *m_lifecycle = nullptr;
    quint64 m_lifecycleGeneration = 0;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    MembershipStatusSummary *m_summary = nullptr;
    MembershipReadFeedback *m_statusFeedback = nullptr;
    MembershipReadFeedback *m_catalogFeedback = nullptr;
    QList<QPushButton *> m_planButtons;
    QPushButton *m_checkout = nullptr;
    QList<MembershipNavigationRow *> m_rows;
    QList<QLabel *> m_notes;
};
