#pragma once

#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/messages/conversation_page_context.h"

#include <functional>
#include <utility>

// The base of the holders a conversation screen is composed of: a screen holder of one section's state S that
// shares the screen's context (route inputs, session scope, toasts). A section knows no other section: it reads
// and writes the screen's timeline (ConversationHistoryHolder, handed to it when made), and what it needs done
// elsewhere goes up to ConversationPageState through its links, which calls the next section. A failed action
// of a section shows as a toast.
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
    ConversationSectionHolder(S initial, ConversationPageContext &context)
        : ScreenStateHolder<S>(std::move(initial), [&context] { return context.sessionIdentity(); })
        , m_context(context)
    {
    }

    void showActionError(const QString &message) override { m_context.toast(message); }

    ConversationPageContext &m_context;
};
