#pragma once

#include "platform/storage/document_preferences_store.h"

// Test double with the same typed semantics as the file store; setFailWrites(true) makes every
// change report failure (and change nothing), as a full disk would.
class InMemoryPreferencesStore final : public DocumentPreferencesStore {
public:
    InMemoryPreferencesStore() = default;

    void setFailWrites(bool fail) { m_failWrites = fail; }
    [[nodiscard]] bool failWrites() const { return m_failWrites; }
    // Number of changes persisted so far (failed attempts not counted).
    [[nodiscard]] int writeCount() const { return m_writeCount; }
    // The stored object as it would be written to disk.
    [[nodiscard]] const Json &document() const { return values(); }

protected:
    [[nodiscard]] bool persist(const Json &values) override;

private:
    bool m_failWrites = false;
    int m_writeCount = 0;
};
