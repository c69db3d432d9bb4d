#pragma once

#include "api/community/community_summary.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <memory>

class CommunityRepository;

struct PublishCommunityPickerFields final {
    bool loading = false;
    QList<CommunitySummary> communities;

    friend bool operator==(const PublishCommunityPickerFields &a, const PublishCommunityPickerFields &b)
    {
        if (a.loading != b.loading || a.communities.size() != b.communities.size())
            return false;
        for (qsizetype i = 0; i < a.communities.size(); ++i) {
            if (a.communities[i].id != b.communities[i].id || a.communities[i].name != b.communities[i].name
                || a.communities[i].memberCount != b.communities[i].memberCount)
                return false;
        }
        return true;
    }
};

// The publish editor's community sheet: the first page of the communities the user joined. A failed read shows
// the same empty list as an empty page; there is no retry and no further paging. The read runs as the sheet's one
// action.
class PublishCommunityPickerState final : public ScreenStateHolder<PublishCommunityPickerFields> {
    Q_OBJECT

public:
    explicit PublishCommunityPickerState(std::shared_ptr<CommunityRepository> repository);
    ~PublishCommunityPickerState() override;

    [[nodiscard]] QCoro::Task<void> load();
    // A row's second line: the member count followed by " 成员".
    [[nodiscard]] static QString memberText(const CommunitySummary &community);

protected:
    void showActionError(const QString &message) override;

private:
    std::shared_ptr<CommunityRepository> m_repository;
};
