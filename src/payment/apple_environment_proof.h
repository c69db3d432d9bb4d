#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class AppleEnvironmentProofLoader;

// The process-wide source of the signed App Store app-transaction statement. This desktop has no native StoreKit
// side, so every read fails with the "bridge_unavailable" ApiException; the network client asks only on App Store
// paths.
class AppleEnvironmentProof final {
public:
    AppleEnvironmentProof() = delete;

    [[nodiscard]] static QCoro::Task<QString> load();
    // Forces a fresh statement; the text is dropped.
    [[nodiscard]] static QCoro::Task<void> refresh();
    // "sandbox" or "production" from the statement's claimed "receiptType", else none; never fails. The signature
    // is not checked: the result only labels the environment.
    [[nodiscard]] static std::optional<QString> displayEnvironment(const std::optional<QString> &statement);

    // The loader behind the facade, created on first use with the desktop's channel.
    [[nodiscard]] static AppleEnvironmentProofLoader &loader();
};
