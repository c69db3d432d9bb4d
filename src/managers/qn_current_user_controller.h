#pragma once

#include "models/user/qn_user.h"
#include "providers/state_holder.h"

#include <optional>

class QNUserManager;

// Publishes the manager's bound user record to the views; follows every change of the manager.
class QNCurrentUserController final : public StateHolder<std::optional<QNUser>> {
    Q_OBJECT

public:
    explicit QNCurrentUserController(QNUserManager &manager);
};
