#pragma once

#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/messages/conversation_page_context.h"
#include "viewmodels/messages/conversation_page_holders.h"

#include <functional>
#include <utility>

// The base of the holders a conversation screen is composed of: a screen holder of one section's state S that
// shares the screen's context (route inputs, session scope, toasts) and reaches its neighbour holders through
// the screen's holder list. A failed action of a section shows as a toast.
template<class S> class ConversationSectionHolder : public ScreenStateHolder<S> {
public:
    // One state update: changes the section's state and redraws once.
    void update(const std::function<void(S &)> &change)
    {
        S next = this->state();
        change(next);
        this->setState(std::move(next));
    }

    [[nodiscard]] ConversationPageContext &context() const { return m_context; }

protected:
    ConversationSectionHolder(S initial, ConversationPageContext &context, const ConversationPageHolders &holders)
        : ScreenStateHolder<S>(std::move(initial), [&context] { return context.sessionIdentity(); })
        , m_context(context)
        , m_holders(holders)
    {
    }

    void showActionError(const QString &message) override { m_context.toast(message); }

    ConversationPageContext &m_context;
    const ConversationPageHolders &m_holders;
};
