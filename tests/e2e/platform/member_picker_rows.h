#pragma once

#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list_base.h"
#include "pages/messages/member_picker_page.h"

#include <QTest>

namespace e2e {

// The member picker shown as page, when it is the one named pageName ("group_owner_selection_page" for
// "选择新群主", "managed_group_member_picker_page" for a managed group's members), or null.
inline MemberPickerPage *memberPickerNamed(QWidget *page, const QString &pageName)
{
    auto *picker = qobject_cast<MemberPickerPage *>(page);
    return picker && picker->objectName() == pageName ? picker : nullptr;
}

// Clicks the member's row of a member picker; false when the list shows no such row.
inline bool clickMemberPickerRow(MemberPickerPage *picker, qint64 userId)
{
    const int row = picker ? picker->rowOf(userId) : -1;
    if (row < 0 || !picker->list() || !picker->list()->listView())
        return false;
    NuvoListView *rows = picker->list()->listView();
    const QRect rect = rows->visualRect(rows->model()->index(row, 0));
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    return true;
}

} // namespace e2e
