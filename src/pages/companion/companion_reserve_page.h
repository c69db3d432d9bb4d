#pragma once

#include "components/common/nuvo_form_errors.h"

#include <QDate>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>

class AppRouter;
class PageNavigation;
class CompanionAsyncView;
class CompanionReserveState;
class CompanionScaffold;
class NuvoLabel;
class ProviderContainer;
struct RouteState;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QUrlQuery;
class QVBoxLayout;
struct CompanionProduct;
struct CompanionReserveView;

// "/companion/products/:product_id/reserve" (and "/companion/demands/new?legacy_rule=true"): the reservation form
// of a product, a revision of a booking waiting for staff, a requote, or a buyer offer. It asks for a quote as the
// inputs settle, shows it, and replaces itself with the booking once created.
class CompanionReservePage final : public QWidget {
    Q_OBJECT

public:
    CompanionReservePage(std::unique_ptr<CompanionReserveState> state, QPointer<PageNavigation> navigation, QWidget *parent = nullptr);
    ~CompanionReservePage() override;

    // The reservation routes.
    static void registerPages(AppRouter &router, ProviderContainer &container);
    // The buyer-offer mode of "/companion/demands/new?legacy_rule=true", whose route the direct demand page owns.
    [[nodiscard]] static CompanionReservePage *forDemand(
        const RouteState &state, ProviderContainer &container, QPointer<PageNavigation> navigation);

    [[nodiscard]] CompanionReserveState *state() const { return m_state.get(); }
    [[nodiscard]] CompanionScaffold *scaffold() const { return m_scaffold; }
    [[nodiscard]] QPushButton *actionButton() const { return m_button; }

private:
    void render();
    void renderBody(const CompanionReserveView &view);
    void renderBar(const CompanionReserveView &view);
    void renderForm(const CompanionReserveView &view);
    void watchErrors(const CompanionReserveView &view);
    [[nodiscard]] QWidget *buildForm();
    [[nodiscard]] QWidget *noRulesPanel();
    void fillDynamic(const CompanionReserveView &view, const CompanionProduct &product);
    void press();
    // One picker at a time: a second tap while one is open does nothing.
    void runModal(std::function<QCoro::Task<void>(QPointer<CompanionReservePage>)> open);
    static QCoro::Task<void> pickDate(QPointer<CompanionReservePage> self);
    static QCoro::Task<void> pickBoundedTime(QPointer<CompanionReservePage> self, QDate day);
    static QCoro::Task<void> pickTime(QPointer<CompanionReservePage> self);
    static QCoro::Task<void> pickRule(QPointer<CompanionReservePage> self);
    static QCoro::Task<void> pickCoupon(QPointer<CompanionReservePage> self);

    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<CompanionReserveState> m_state;
    CompanionScaffold *m_scaffold = nullptr;
    CompanionAsyncView *m_body = nullptr;
    QWidget *m_form = nullptr;
    QWidget *m_bar = nullptr;
    NuvoLabel *m_caption = nullptr;
    NuvoLabel *m_amount = nullptr;
    NuvoLabel *m_hint = nullptr;
    QPushButton *m_button = nullptr;
    QPushButton *m_otherService = nullptr;
    // The form's persistent fields (rebuilding them would drop the focus and the cursor).
    QLineEdit *m_offer = nullptr;
    NuvoLabel *m_offerError = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QLineEdit *m_contactName = nullptr;
    NuvoLabel *m_contactNameError = nullptr;
    QLineEdit *m_contactPhone = nullptr;
    NuvoLabel *m_contactPhoneError = nullptr;
    QCheckBox *m_agreed = nullptr;
    QWidget *m_offerPanel = nullptr;
    // The fields a failed submit brings into view, in their order on the form.
    NuvoFormErrors m_formErrors;
    // Rebuilt on every change: the panels that only show the state.
    QVBoxLayout *m_top = nullptr;
    QVBoxLayout *m_middle = nullptr;
    QVBoxLayout *m_costs = nullptr;
    QVBoxLayout *m_rules = nullptr;
    QWidget *m_costPanel = nullptr;
    bool m_modalOpen = false;
    bool m_errorDialogOpen = false;
    std::exception_ptr m_shownFailure;
    bool m_filling = false;
    QStringList m_dynamicKey;
};
