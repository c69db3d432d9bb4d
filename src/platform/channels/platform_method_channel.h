#pragma once

#include "utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class PlatformMessenger;

// Calls methods on one named platform channel with the standard method codec, over the app's messenger.
class PlatformMethodChannel final {
public:
    PlatformMethodChannel(QString name, std::shared_ptr<PlatformMessenger> messenger);

    [[nodiscard]] const QString &name() const { return m_name; }

    // The method's result; PlatformChannelError when nobody answers, the reply is malformed or the platform
    // side answered with an error.
    [[nodiscard]] QCoro::Task<Json> invokeMethod(QString method, Json arguments = nullptr) const;

private:
    QString m_name;
    std::shared_ptr<PlatformMessenger> m_messenger;
};
