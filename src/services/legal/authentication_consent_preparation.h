#pragma once

#include "providers/provider.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

// Asked by the sign-in, registration and password-recovery pages before an authentication step whether the consent
// side is ready. On this desktop it is ready from the start, so asking only runs the caller's check that the
// interaction is still the current one, unless the preparation was disposed. It never notifies.
class AuthenticationConsentPreparation final : public QObject {
    Q_OBJECT

public:
    [[nodiscard]] static std::shared_ptr<AuthenticationConsentPreparation> alreadyPrepared();

    // False after dispose (check not run); otherwise what `check` returns.
    [[nodiscard]] QCoro::Task<bool> prepare(std::function<bool()> check);
    void dispose();
    [[nodiscard]] bool isDisposed() const { return m_disposed; }

Q_SIGNALS:
    void changed();

private:
    AuthenticationConsentPreparation() = default;

    bool m_disposed = false;
};

// One preparation per provider container, kept for its whole life and disposed with it.
extern const Provider<std::shared_ptr<AuthenticationConsentPreparation>> loginConsentPreparationProvider;
extern const Provider<std::shared_ptr<AuthenticationConsentPreparation>> authenticationConsentPreparationProvider;
