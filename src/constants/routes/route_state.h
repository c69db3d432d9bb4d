#pragma once

#include <QHash>
#include <QString>
#include <QUrlQuery>
#include <QVariant>
#include <QtGlobal>

#include <optional>

// What a page builder gets of the location being opened: the path parameters (percent-decoded), the
// query and the route argument ("extra") the caller handed along.
struct RouteState final {
    QString location; // path and query as navigated to
    QString path; // without query and fragment
    QString pattern; // the matched route pattern; empty when nothing matched
    std::optional<QString> name;
    QHash<QString, QString> pathParameters;
    QUrlQuery query;
    QVariant extra;

    // A text id: the percent-decoded path parameter, or none.
    [[nodiscard]] std::optional<QString> pathParameter(const QString &key) const;
    // An integer id: the decimal path parameter; none when missing or not a number (the page builder
    // then shows the plain page rather than guessing an id).
    [[nodiscard]] std::optional<qint64> integerId(const QString &key) const;
    // Query "key": its decoded text, or none when absent.
    [[nodiscard]] std::optional<QString> queryValue(const QString &key) const;
    // Integer of query "key", parsed leniently: missing or not a number gives none.
    [[nodiscard]] std::optional<qint64> queryInteger(const QString &key) const;
    [[nodiscard]] bool hasQuery(const QString &key) const { return query.hasQueryItem(key); }

    // Splits a location into path and query (no matching).
    [[nodiscard]] static RouteState fromLocation(const QString &location, const QVariant &extra = {});
};
