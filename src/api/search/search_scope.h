#pragma once

#include <QList>
#include <QString>

// What a search shows, in the order of the results page's tabs: creators and contents, contents, creators,
// communities. The API text of each is its name, sent as "scope" and read back from the reply.
enum class SearchScope { All, Content, Creators, Communities };

namespace searchScope {

[[nodiscard]] const QList<SearchScope> &all();
[[nodiscard]] QString apiValue(SearchScope scope);
// The scope whose API text equals text exactly; All for anything else, none included.
[[nodiscard]] SearchScope fromApiValue(const QString &text);
// The tab label: "综合", "内容", "UP主", "社区".
[[nodiscard]] QString label(SearchScope scope);
[[nodiscard]] int indexOf(SearchScope scope);

} // namespace searchScope
