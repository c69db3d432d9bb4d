#pragma once

#include "viewmodels/membership/membership_purchase_controller_context.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class AppleEnvironmentProofLoader;

// The purchase controller's restore operations: the gates, the read error and the texts the restore screen shows,
// and the actions that register, continue, retry and re-read a restore and re-verify the platform account. Every
// action needs the ios platform; on this desktop build the gates are false while the texts still describe the
// journal.
class MembershipPurchaseControllerRestore final {
public:
    // What a restore asks of the reads and the original.
    struct Links {
        std::function<QCoro::Task<void>(bool recover, bool afterEvent, bool readCatalog)> refreshWith;
        std::function<QCoro::Task<void>(
            bool checkPurchaseAuthority, std::function<bool()> isCurrent, bool readCatalog, bool readOnlyOriginal)>
            queryOriginalWith;
    };

    MembershipPurchaseControllerRestore(MembershipPurchaseControllerContext &context,
        std::shared_ptr<AppleEnvironmentProofLoader> environmentProofLoader);

    void setLinks(Links links) { m_links = std::move(links); }

    [[nodiscard]] bool canRestore() const;
    [[nodiscard]] bool canContinueRestore() const;
    [[nodiscard]] bool canRetryRestoreRegistration() const;
    [[nodiscard]] bool canRecoverRestoreReadAccess() const;
    [[nodiscard]] std::exception_ptr restoreReadError() const;
    [[nodiscard]] std::optional<QString> restoreReadErrorMessage() const;
    [[nodiscard]] std::optional<QString> restoreRecoveryMessage() const;
    [[nodiscard]] std::optional<QString> restoreResultMessage() const;
    [[nodiscard]] QCoro::Task<void> restore();
    [[nodiscard]] QCoro::Task<void> continueRestore(QString operationId);
    [[nodiscard]] QCoro::Task<void> retryRestoreRegistration(QString operationId);
    [[nodiscard]] QCoro::Task<void> refreshRestoreStatus();
    [[nodiscard]] QCoro::Task<void> recoverRestoreReadAccess(std::function<bool()> isCurrent);

private:
    [[nodiscard]] std::exception_ptr restoreResourceReadError() const;
    QCoro::Task<void> refreshAfterRestore();
    QCoro::Task<void> rereadRestoreStatus(std::function<bool()> isCurrent = {}, bool readOnlyOriginal = false);

    MembershipPurchaseControllerContext &m_context;
    Links m_links;
    // The platform's app-transaction proof loader; none on this desktop build.
    std::shared_ptr<AppleEnvironmentProofLoader> m_environmentProofLoader;
};
