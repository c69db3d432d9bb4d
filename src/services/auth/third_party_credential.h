#pragma once

#include <QList>
#include <QPair>
#include <QString>

// What an outside provider handed back, as the server takes it: the provider id and its text fields in order.
struct ThirdPartyCredential final {
    QString provider;
    QList<QPair<QString, QString>> fields;

    // The fields as a JSON object text, sent as "provider_credential".
    [[nodiscard]] QString encode() const;

    friend bool operator==(const ThirdPartyCredential &, const ThirdPartyCredential &) = default;
};
