#pragma once

#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/membership/membership_support_read_scope.h"

#include "api/membership/membership_support_records.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class MembershipSupportRepository;

// One accepted support question with its replies, as the detail screen shows it.
struct MembershipSupportDetailView final {
    bool signedIn = false;
    QString requestId;
    std::optional<SupportRequest> request;
    bool loading = false;
    // The shown question was read by the latest refresh: false while one runs and after a failed or disabled one.
    bool confirmed = false;
    std::optional<QString> errorMessage;
    bool disposed = false;
};

// Reads one support question (capabilities first; nothing new while querying is switched off). A failed or
// disabled refresh keeps the last copy, unconfirmed; a denial forgets it. One refresh at a time; results after a
// session change or disposal change nothing. Writes nothing.
class MembershipSupportDetailState final : public ScreenStateHolder<MembershipSupportDetailView> {
    Q_OBJECT

public:
    MembershipSupportDetailState(
        std::shared_ptr<MembershipSupportRepository> repository, MembershipSupportReadScope scope, QString requestId);
    ~MembershipSupportDetailState() override;

    // Completes when the read settled.
    QCoro::Task<void> refresh();
    void dispose();
    [[nodiscard]] bool disposed() const { return state().disposed; }

protected:
    void showActionError(const QString &message) override;

private:
    [[nodiscard]] bool current() const;

    std::shared_ptr<MembershipSupportRepository> m_repository;
    MembershipSupportReadScope m_scope;
};
