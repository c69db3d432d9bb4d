#pragma once

#include <QList>
#include <QString>

struct HelpFaqItem final {
    QString question;
    QString answer;

    friend bool operator==(const HelpFaqItem &, const HelpFaqItem &) = default;
};

// The built-in questions of the help page.
namespace HelpFaq {

// The five questions in the order shown; the ban answer names the support address.
[[nodiscard]] QList<HelpFaqItem> items(const QString &supportEmail);
// The items whose question or answer contains the query, both lower-cased; all of them for an empty query.
[[nodiscard]] QList<HelpFaqItem> matching(const QList<HelpFaqItem> &items, const QString &query);

} // namespace HelpFaq
