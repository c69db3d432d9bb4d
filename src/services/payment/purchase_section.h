#pragma once

#include "services/payment/purchase_store.h"

#include <QObject>

// The base of the purchase engine's sections: each knows only the session's purchase store, reads and writes its
// working snapshot and facts, and asks for what another section does through links the coordinator hands it (see
// purchase_coordinator_links.cpp). A QObject, so that its coroutines return when it went away while they waited.
class PurchaseSection : public QObject {
public:
    [[nodiscard]] PurchaseStore &store() const { return m_store; }

protected:
    explicit PurchaseSection(PurchaseStore &store)
        : m_store(store)
        , m_s(store.working())
        , m_facts(store.facts())
    {
    }

    [[nodiscard]] bool current() const { return m_store.current(); }
    [[nodiscard]] bool isCurrentEpoch(qint64 epoch) const { return m_store.isCurrentEpoch(epoch); }
    void notify() { m_store.publish(); }

    PurchaseStore &m_store;
    PurchaseSnapshot &m_s; // the store's working snapshot
    PurchaseOriginalFacts &m_facts;
};
