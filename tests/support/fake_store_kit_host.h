#pragma once

#include "async/completer.h"
#include "platform/channels/local_platform_messenger.h"
#include "platform/channels/platform_method_call.h"
#include "utils/json.h"

#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace testsupport {

// What the scripted native side answers to one method.
struct StoreKitAnswer {
    Json value;
    // An error reply with this code, message and details in place of the value.
    std::optional<QString> errorCode;
    QString errorMessage;
    Json errorDetails;
    // No reply at all, as from a host without a handler for the method.
    bool missing = false;

    static StoreKitAnswer success(Json value)
    {
        StoreKitAnswer answer;
        answer.value = std::move(value);
        return answer;
    }
    static StoreKitAnswer error(QString code, Json details = nullptr)
    {
        StoreKitAnswer answer;
        answer.errorCode = std::move(code);
        answer.errorMessage = QStringLiteral("native refusal");
        answer.errorDetails = std::move(details);
        return answer;
    }
    static StoreKitAnswer noHandler()
    {
        StoreKitAnswer answer;
        answer.missing = true;
        return answer;
    }
};

// A scriptable native side of the StoreKit channel on a local messenger: it answers each method as scripted
// (a method with no script gets no reply, like a host without a handler), can hold calls until the test settles
// them, records every call, and delivers the native side's own calls to the app.
class FakeStoreKitHost final {
public:
    explicit FakeStoreKitHost(LocalPlatformMessenger &messenger);

    void script(const QString &method, StoreKitAnswer answer);
    // The method's calls wait from now on until settle() answers them, oldest first.
    void hold(const QString &method);
    void settle(const QString &method, StoreKitAnswer answer);
    [[nodiscard]] int heldCount(const QString &method) const;

    [[nodiscard]] const QList<PlatformMethodCall> &calls() const { return m_calls; }
    [[nodiscard]] int callsOf(const QString &method) const;

    // Calls the app's handler as the native side would; the decoded reply, none when the app handles nothing.
    QCoro::Task<std::optional<PlatformMethodResult>> deliver(QString method, Json arguments);

private:
    QCoro::Task<PlatformMessenger::Reply> answer(QByteArray message);

    LocalPlatformMessenger &m_messenger;
    QHash<QString, StoreKitAnswer> m_scripts;
    QHash<QString, bool> m_holding;
    QHash<QString, QList<Completer<StoreKitAnswer>>> m_held;
    QList<PlatformMethodCall> m_calls;
};

} // namespace testsupport
