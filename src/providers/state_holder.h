#pragma once

#include <QMetaObject>
#include <QObject>

#include <concepts>
#include <utility>

// Base of every state holder (controller, view model, coordinator, store). Holders made by providers
// are owned by the container through std::shared_ptr: give them no QObject parent.
class StateHolderBase : public QObject {
    Q_OBJECT

public:
    explicit StateHolderBase(QObject *parent = nullptr);
    ~StateHolderBase() override;

Q_SIGNALS:
    // Emitted once per change of state(), after the new state is in place.
    void stateChanged();
};

// A holder publishing a snapshot S. setState() signals once per change and, when S has ==, skips a
// state equal to the current one. subscribe() hands a new subscriber the current state first.
template<class S> class StateHolder : public StateHolderBase {
public:
    using State = S;

    [[nodiscard]] const S &state() const { return m_state; }

    // Calls fn(state()) now and after every change until the context (or this holder) is destroyed.
    template<class F> QMetaObject::Connection subscribe(QObject *context, F fn) const
    {
        fn(m_state);
        return QObject::connect(this, &StateHolderBase::stateChanged, context, [this, fn]() mutable { fn(m_state); });
    }

protected:
    explicit StateHolder(S initial = S {}, QObject *parent = nullptr)
        : StateHolderBase(parent)
        , m_state(std::move(initial))
    {
    }

    void setState(S next)
    {
        if constexpr (std::equality_comparable<S>) {
            if (next == m_state)
                return;
        }
        m_state = std::move(next);
        Q_EMIT stateChanged();
    }

private:
    S m_state;
};

// A holder type a NotifierProvider can expose: a StateHolderBase with State and state().
template<class N>
concept StateHolderType = std::derived_from<N, StateHolderBase> && requires(const N &holder)
{
    typename N::State;
    {
        holder.state()
        } -> std::convertible_to<const typename N::State &>;
};
