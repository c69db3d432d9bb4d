#pragma once

#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/membership/membership_support_read_scope.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class MembershipSupportRepository;
class PagedStore;
struct SupportRequest;

// What the support history screen shows besides the questions themselves, which are the rows of list().
struct MembershipSupportHistoryView final {
    bool signedIn = false;
    std::optional<QString> orderId; // only questions about this order
    bool loading = false; // the first page is read
    bool loadingMore = false; // a next page is read
    bool hasMore = false;
    bool queryEnabled = false; // at the last capability read
    std::optional<QString> errorMessage;
    std::optional<QString> nextCursor;
    qint64 readGeneration = 0; // counts started reads; only the newest may end the loading state
    bool disposed = false;

    friend bool operator==(const MembershipSupportHistoryView &, const MembershipSupportHistoryView &) = default;
};

// The accepted support questions of the signed-in user (all of them, or those about one order), page by page, on
// a paged store keyed by request id (a question listed again on a later page takes the new content in its first
// place). Every read first asks for the capabilities and shows nothing new while querying is switched off. Reads
// never overlap; a read that ends after the session changed, the controller was disposed or a newer read started
// changes nothing. A denial empties the list until a read succeeds. Writes nothing.
class MembershipSupportHistoryState final : public ScreenStateHolder<MembershipSupportHistoryView> {
    Q_OBJECT

public:
    static inline const QString kSignInText = QStringLiteral("请先登录后查看购买支持");
    static inline const QString kQueryOffText = QStringLiteral("购买支持查询暂未开放");

    MembershipSupportHistoryState(std::shared_ptr<MembershipSupportRepository> repository,
        MembershipSupportReadScope scope, std::optional<QString> orderId);
    ~MembershipSupportHistoryState() override;

    // The questions shown, in service order: each row a SupportRequest keyed by its request id.
    [[nodiscard]] std::shared_ptr<PagedStore> list() const { return m_list; }
    [[nodiscard]] QList<SupportRequest> items() const;

    // Reads the first page; completes when it settled.
    QCoro::Task<void> refresh();
    // Reads the next page when the service has one and a cursor is held.
    QCoro::Task<void> loadMore();
    // Later results change nothing.
    void dispose();
    [[nodiscard]] bool disposed() const { return state().disposed; }

protected:
    void showActionError(const QString &message) override;

private:
    [[nodiscard]] bool current() const;
    QCoro::Task<void> load(bool more);
    void emptyList();

    std::shared_ptr<MembershipSupportRepository> m_repository;
    MembershipSupportReadScope m_scope;
    std::shared_ptr<PagedStore> m_list;
    bool m_lastQueryEnabled = false;
};
