#pragma once

#include "components/common/nuvo_form_errors.h"
#include "utils/route_leave_guard.h"
#include "viewmodels/companion/companion_direct_demand_state.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class AppRouter;
class CompanionAsyncView;
class CompanionScaffold;
class NuvoLabel;
class ProviderContainer;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// "/companion/demands/new": publish a free-form demand, or (query "booking_id") revise one that waits for staff,
// or (query "requote_booking_id") publish one again at a fresh quote. A write that went through replaces the
// page with the booking; one whose outcome is unknown keeps the form locked and the page cannot be left until
// "核对发布结果" settles it, whichever navigation would drop it (the router asks it).
class CompanionDirectDemandPage final : public QWidget, public RouteLeaveGuard {
    Q_OBJECT
    Q_INTERFACES(RouteLeaveGuard)

public:
    CompanionDirectDemandPage(
        std::unique_ptr<CompanionDirectDemandState> state, QPointer<AppRouter> router, QWidget *parent = nullptr);
    ~CompanionDirectDemandPage() override;

    // The demand page; with "legacy_rule=true" the route is the reservation page's, not this one's.
    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] CompanionDirectDemandState *state() const { return m_state.get(); }
    [[nodiscard]] CompanionScaffold *scaffold() const { return m_scaffold; }
    [[nodiscard]] QPushButton *submitButton() const { return m_submit; }
    [[nodiscard]] QLineEdit *field(CompanionDirectDemandForm::Field field) const;
    // Runs the back button: leaves the page unless a publication waits to be settled.
    void goBack();
    // Refused, with "发布结果尚未确认，请先核对发布结果，避免重复发单", while a publication waits to be settled.
    [[nodiscard]] QCoro::Task<bool> mayLeave() override;

private:
    void render();
    void renderBody(const CompanionDirectDemandView &view);
    void renderForm(const CompanionDirectDemandView &view);
    [[nodiscard]] QWidget *buildForm();
    [[nodiscard]] QWidget *buildBottomBar();
    QLineEdit *addField(QVBoxLayout *column, CompanionDirectDemandForm::Field field, const QString &label,
        const QString &key, int maxLength);
    void retry();
    void submit();
    void pickService();
    void pickDate();
    // The page's alert "操作未完成" with the message; closed runs once it is closed, while the page is shown.
    void showAlert(const QString &message, std::function<void()> closed = {});
    void watchFailure(const CompanionDirectDemandView &view);

    QPointer<AppRouter> m_router;
    std::unique_ptr<CompanionDirectDemandState> m_state;
    CompanionScaffold *m_scaffold = nullptr;
    CompanionAsyncView *m_body = nullptr;
    QWidget *m_bottom = nullptr;
    NuvoLabel *m_price = nullptr;
    QPushButton *m_submit = nullptr;

    QPointer<QWidget> m_form;
    QHash<int, QLineEdit *> m_fields;
    QHash<int, NuvoLabel *> m_errors;
    QPlainTextEdit *m_notes = nullptr;
    QVBoxLayout *m_serviceSlot = nullptr;
    QVBoxLayout *m_dateSlot = nullptr;
    NuvoLabel *m_dateError = nullptr;
    NuvoLabel *m_rules = nullptr;
    QCheckBox *m_accept = nullptr;
    // The fields a failed submit brings into view, in their order on the form.
    NuvoFormErrors m_formErrors;
    QString m_shownRows;

    bool m_alertShowing = false;
    std::exception_ptr m_alerted;
};
