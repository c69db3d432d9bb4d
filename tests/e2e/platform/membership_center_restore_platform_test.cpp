// The membership center of an account whose restore of App Store purchases is still open: another build of the
// client (an iOS device) registered and enumerated it, and the platform is still working through the purchases it
// found. This desktop never starts a restore itself, so the journey leaves the journal record where that build left
// it, in the app's secure store under the account's key, and the restore's operation on the platform. The center
// then offers the restore to check instead of the original purchase, and the row opens the restore page.

#include "e2e/platform/membership_journal_journey.h"

#include "components/mine/mine_setting_row.h"
#include "pages/membership/membership_restore_page.h"

#include <QPushButton>

namespace e2e {
namespace {

const QString kOpenRestoreId = QStringLiteral("5f0c2a4e-8d1b-4c6f-9a37-2e4b1d8c7a90");
const QString kRestoreRow = QStringLiteral("有一项恢复购买待核对");

class MembershipCenterRestoreJourneyTest : public MembershipJournalJourneyTest {
protected:
    // The stored value of a restore record at that stage, member for member as the journal writes it.
    [[nodiscard]] static QString restoreRecord(const QString &scopeKey, const QString &stage)
    {
        return QStringLiteral(R"({"version":1,"scope":"%1","operation_id":"%2","payload":{"kind":"restore_apple",)"
                              R"("operation_id":"%2"},"stage":"%3","order_id":null,"intent_id":null,)"
                              R"("launch_operation_id":null,"attempt_id":null,"launch_confirmation_revision":null})")
            .arg(scopeKey, kOpenRestoreId, stage);
    }

    // Signs in once, closes the app, and leaves the open restore where the other build left it: the journal
    // record in the secure store the next start reads, and the operation on the platform, one of two purchases
    // found processed so far.
    void leaveAnOpenRestore()
    {
        const QString userId = signInOnce();
        ASSERT_FALSE(userId.isEmpty());
        journalStorageKey = journalKey(userId);
        testsupport::runTask(secure->write(
            journalStorageKey, restoreRecord(scopeKeyOf(journalStorageKey), QStringLiteral("restore_enumerated"))));
        const QByteArray insert = QStringLiteral(
            "INSERT INTO membership_restore_operations (user_id, operation_id, state, result) VALUES (%1, '%2', "
            "'processing', '{\"operation_id\":\"%2\",\"state\":\"processing\",\"system_complete\":false,"
            "\"enumeration_recorded\":false,\"received_count\":2,\"processed_count\":1,\"active_count\":1,"
            "\"expired_count\":0,\"conflict_count\":0,\"error_count\":0}')")
                                      .arg(userId, kOpenRestoreId)
                                      .toUtf8();
        changeOnTheServer(insert.constData());
    }

    QString journalStorageKey;
};

TEST_F(MembershipCenterRestoreJourneyTest, AnOpenRestoreLeftByAnotherBuildIsOfferedOnTheCenterAndOpensTheRestorePage)
{
    leaveAnOpenRestore();
    start();
    waitFor([&] { return showsHome(); });

    MembershipCenterPage *center = openCenterFromMine();
    ASSERT_TRUE(center);
    EXPECT_EQ(router()->currentLocation(), QStringLiteral("/membership"));
    waitFor([&] { return center->row(kRestoreRow) != nullptr && center->row(kRestoreRow)->isVisible(); });
    // The platform was asked where the restore stands and answered that it is still being processed: the
    // record stays open, and the center keeps the restore row rather than the original purchase's.
    waitFor([&] { return countInLog(QStringLiteral("GET /api/v1/me/membership-operations/") + kOpenRestoreId) >= 1; });
    testsupport::runUntilSettled();
    ASSERT_NE(center->row(kRestoreRow), nullptr);
    EXPECT_EQ(center->row(QStringLiteral("核对原购买进度")), nullptr);
    EXPECT_EQ(center->rowTitles().first(), kRestoreRow) << "the restore row comes before the services";
    EXPECT_TRUE(secure->values().value(journalStorageKey).contains(QStringLiteral("\"stage\":\"restore_enumerated\"")))
        << "the desktop leaves the other build's record as it was";
    shootCenter(QStringLiteral("membership-center-restore"));

    // The row opens the restore page, which tells where the restore stands and offers to read it again.
    openFromCenter(kRestoreRow, QStringLiteral("/membership/restore"));
    RestorePurchasesPage *restore = nullptr;
    waitFor([&] {
        restore = dynamic_cast<RestorePurchasesPage *>(router()->currentPage());
        return restore && restore->isVisible() && restore->button(QStringLiteral("核对原恢复结果"));
    });
    waitFor([&] {
        return restore->shows(QStringLiteral("恢复结果待核对\n暂时无法确认本次恢复结果，请核对原恢复操作。没有查到记录不代表原付款已取消。"));
    });
    EXPECT_EQ(restore->button(QStringLiteral("恢复已购权益")), nullptr) << "no App Store action on the desktop";

    // Back comes to the center, which still offers the restore.
    ASSERT_TRUE(router()->pop());
    waitFor([&] { return shownCenter() && shownCenter()->isVisible() && shownCenter()->row(kRestoreRow); });
}

} // namespace
} // namespace e2e
