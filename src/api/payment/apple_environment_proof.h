#pragma once

#include "providers/provider.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AppleEnvironmentProofLoader;
class Clock;
class MembershipStoreKitChannel;

// The source of the signed App Store app-transaction statement, read over the StoreKit channel
// ("appTransactionProof", "refreshAppTransactionProof"). This desktop has no native StoreKit side, so every read
// fails with the "bridge_unavailable" ApiException; the network client asks only on App Store paths.
class AppleEnvironmentProof final {
public:
    AppleEnvironmentProof() = delete;

    // A loader whose reads go to the channel (which must outlive it).
    [[nodiscard]] static std::shared_ptr<AppleEnvironmentProofLoader> createLoader(
        MembershipStoreKitChannel &channel, Clock &clock);
    // A loader over a StoreKit channel of its own, with the system clock.
    [[nodiscard]] static std::shared_ptr<AppleEnvironmentProofLoader> createDesktopLoader();
    // The process's one loader (a desktop loader made on first use and kept), so that every caller shares the
    // read in progress and the cool-down of a failure.
    [[nodiscard]] static std::shared_ptr<AppleEnvironmentProofLoader> processLoader();

    // The statement through the process's loader, under the 15 s limit.
    [[nodiscard]] static QCoro::Task<QString> load();
    // A fresh statement through the process's loader, under the 120 s limit; its text is dropped.
    [[nodiscard]] static QCoro::Task<void> refresh();
    // "sandbox" or "production" from the statement's claimed "receiptType", else none; never fails. The signature
    // is not checked: the result only labels the environment.
    [[nodiscard]] static std::optional<QString> displayEnvironment(const std::optional<QString> &statement);
};

// The process's one loader, for the container's callers.
extern const Provider<std::shared_ptr<AppleEnvironmentProofLoader>> appleEnvironmentProofLoaderProvider;
