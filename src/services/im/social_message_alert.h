#pragma once

#include "providers/provider.h"
#include "providers/ref.h"
#include "utils/instant.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// Decides the sound of a social alert (a friend request, a group affair) polled on the desktop: none (no alert),
// false (an alert without sound) or true (the caller's toast sounds). In the foreground it plays the in-app sound
// itself and answers false. Sounds are at least 1 s apart per session.
class SocialMessageAlert final {
public:
    static inline const QString kFriendCategory = QStringLiteral("friend");
    static inline const QString kGroupCategory = QStringLiteral("group");

    explicit SocialMessageAlert(Ref ref);

    [[nodiscard]] QCoro::Task<std::optional<bool>> notify(QString category, std::function<bool()> isCurrent);

private:
    struct State {
        std::optional<Instant> lastDecision;
    };

    static QCoro::Task<std::optional<bool>> run(
        Ref ref, std::shared_ptr<State> state, QString category, std::function<bool()> isCurrent);

    Ref m_ref;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// One per session identity, which resets the 1 s spacing.
extern const Provider<std::shared_ptr<SocialMessageAlert>> socialMessageAlertProvider;
