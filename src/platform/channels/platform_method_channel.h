#pragma once

#include "platform/channels/platform_method_call.h"
#include "utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class PlatformMessenger;

// Calls methods on one named platform channel with the standard method codec, over the app's messenger, and
// receives the platform side's calls on it.
class PlatformMethodChannel final {
public:
    // Answers one call of the platform side with its result. A PlatformChannelError it throws is answered as an
    // error with the error's code, message and details; any other failure as the error "error".
    using MethodCallHandler = std::function<QCoro::Task<Json>(PlatformMethodCall call)>;

    PlatformMethodChannel(QString name, std::shared_ptr<PlatformMessenger> messenger);

    [[nodiscard]] const QString &name() const { return m_name; }

    // The method's result; PlatformChannelError when nobody answers, the reply is malformed or the platform
    // side answered with an error.
    [[nodiscard]] QCoro::Task<Json> invokeMethod(QString method, Json arguments = nullptr) const;

    // The one handler of the platform side's calls on this channel name, replacing any earlier one; an empty
    // handler removes it. A message that is no method call gets no reply. Without a messenger it does nothing.
    void setMethodCallHandler(MethodCallHandler handler) const;

private:
    QString m_name;
    std::shared_ptr<PlatformMessenger> m_messenger;
};
