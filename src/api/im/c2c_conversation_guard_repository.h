#pragma once

#include <QtGlobal>

#include <qcoro/qcorotask.h>

struct C2cConversationGuardPage;

// Where the message center reads the one-to-one guard events, page by page.
class C2cConversationGuardRepository {
public:
    virtual ~C2cConversationGuardRepository() = default;

    // The events after `afterId` (a negative cursor counts as 0). Every failure is an ApiException.
    [[nodiscard]] virtual QCoro::Task<C2cConversationGuardPage> fetch(qint64 afterId, int limit) = 0;
};
