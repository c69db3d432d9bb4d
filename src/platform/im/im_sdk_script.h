#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <optional>

// What a test wants one SDK call to do instead of its normal answer, by call name ("login",
// "sendMessage", ... the ImSdk method names). A rule applies to every later call of that name until it is
// cleared, or to the next `times` calls only.
struct ImSdkScriptRule final {
    std::optional<int> code; // answer this code without doing the work
    std::chrono::milliseconds delay{0}; // answer (and do the work) this much later on the client's clock
    bool drop = false; // never answer
    int times = -1; // how many calls it applies to; -1 is every call
};

class ImSdkScript final {
public:
    void set(const QString &call, ImSdkScriptRule rule) { m_rules.insert(call, rule); }
    void clear(const QString &call) { m_rules.remove(call); }
    void clearAll() { m_rules.clear(); }

    // The rule for one call about to run (counting it), or none.
    [[nodiscard]] std::optional<ImSdkScriptRule> take(const QString &call);

private:
    QHash<QString, ImSdkScriptRule> m_rules;
};
