#pragma once

#include "api/companion/companion_staff.h"
#include "providers/async_value.h"
#include "providers/provider_subscription.h"
#include "utils/action_guard.h"
#include "utils/json.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <array>
#include <exception>
#include <memory>
#include <optional>

class Clock;
class CompanionProviderOrderTabState;
class ProviderContainer;

// One field of the staff application: its label, the key it is sent under and its most characters.
struct CompanionProviderApplicationField final {
    const char *key;
    const char16_t *label;
    int maxLength;
};

// What the workbench shows: the staff profile (which view), the dashboard, the command runner, and what the page
// keeps across reloads of the profile (the date filter of both tabs, the qualification block, the form's errors).
struct CompanionProviderWorkbenchView final {
    AsyncValue<CompanionProvider> profile = AsyncValue<CompanionProvider>::loading();
    AsyncValue<Json> dashboard = AsyncValue<Json>::loading();
    bool commandRunning = false;
    std::exception_ptr commandFailure;
    std::optional<QDate> serviceDate;
    bool qualificationExpanded = false;
    // 0 "可接需求", 1 "我的订单".
    int currentTab = 0;
    // Moves whenever the profile arrives after a load: the page builds its view anew, on the first tab.
    quint64 bodySerial = 0;
    // "请填写" and the label, by body key, after a press of "提交申请" with that field empty.
    QHash<QString, QString> fieldErrors;

    friend bool operator==(const CompanionProviderWorkbenchView &, const CompanionProviderWorkbenchView &) = default;
};

// The state of "/companion/provider": the staff profile and dashboard reads, the two order tabs, the application
// form and the order-taking switch (both written through the one companion command runner, then the profile, the
// staff lists and the service status read again), and the page refresh, one run per 500 ms.
class CompanionProviderWorkbenchState final : public ScreenStateHolder<CompanionProviderWorkbenchView> {
    Q_OBJECT

public:
    static constexpr std::array<CompanionProviderApplicationField, 4> kApplicationFields { {
        { "real_name", u"真实姓名", 100 },
        { "identity_reference", u"已核验身份材料编号（不填写证件号码）", 100 },
        { "introduction", u"服务介绍", 1000 },
        { "languages", u"可服务语言，以逗号分隔", 100 },
    } };
    static inline const QString kApplicationPath = QStringLiteral("/provider/applications");
    static inline const QString kAvailabilityPath = QStringLiteral("/provider/availability");

    // The container and the clock must outlive the holder.
    CompanionProviderWorkbenchState(ProviderContainer &container, Clock &clock);
    ~CompanionProviderWorkbenchState() override;

    // "approved" shows the working view, anything else the application view.
    [[nodiscard]] static bool isWorking(const CompanionProvider &provider);
    // The form shows for no status, "none" and "rejected".
    [[nodiscard]] static bool showsApplicationForm(const CompanionProvider &provider);

    // Tab 0 lists the open requests, tab 1 the own orders.
    [[nodiscard]] CompanionProviderOrderTabState *tab(int index) const;

    [[nodiscard]] QString formText(const QString &key) const { return m_formTexts.value(key); }
    // Kept across reloads of the profile, cut to the field's most characters.
    void setFormText(const QString &key, const QString &text);

    // Checks every field; sends the application only when none is empty. Whether it was sent and accepted.
    QCoro::Task<bool> apply();
    // The switch: the new value at the version of the profile shown; the switch shows the profile until it is read.
    QCoro::Task<bool> setAccepting(bool accepting);
    // The page refresh: the profile, the dashboard and the shown tab's list read again.
    QCoro::Task<void> refresh();
    void retryProfile();
    void retryDashboard();
    void dismissError();

    // Both tabs follow the one date; none clears it.
    void setServiceDate(std::optional<QDate> date);
    void toggleQualification();
    void setCurrentTab(int index);

protected:
    void showActionError(const QString &) override {}

private:
    void recompute();
    QCoro::Task<bool> command(QString path, Json body);

    ProviderContainer &m_container;
    Clock &m_clock;
    ProviderSubscription m_profile;
    ProviderSubscription m_dashboard;
    ProviderSubscription m_commands;
    std::array<std::unique_ptr<CompanionProviderOrderTabState>, 2> m_tabs;
    QHash<QString, QString> m_formTexts;
    ActionGuard m_refreshGuard;
};
