#pragma once

#include "e2e/platform/membership_screens_journey.h"

#include "components/membership/membership_compact_card.h"
#include "components/membership/membership_navigation_row.h"
#include "components/membership/membership_purchase_scaffold.h"
#include "components/mine/mine_setting_row.h"
#include "pages/membership/membership_center_page.h"
#include "pages/membership/membership_module_gate.h"
#include "pages/mine/mine_page.h"
#include "platform/session/session_providers.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace e2e {

// The membership center of an account whose purchase journal another build of the client left in the app's
// secure store: the journal's key as every build computes it, the center as a member opens it from the mine
// page, and the platform's request log to see what the app asked.
class MembershipJournalJourneyTest : public MembershipScreensJourneyTest {
protected:
    void SetUp() override
    {
        platform.setRequestLog(true);
        MembershipScreensJourneyTest::SetUp();
    }

    [[nodiscard]] MembershipCenterPage *shownCenter() const
    {
        auto *gate = qobject_cast<MembershipModuleGate *>(router()->currentPage());
        return gate ? qobject_cast<MembershipCenterPage *>(gate->child()) : nullptr;
    }

    // The purchase journal's key for the account on this build's server, as every build computes it: the
    // URL-safe Base64, padded, of the compact JSON array of the environment, the server and the account.
    [[nodiscard]] static QString journalKey(const QString &userId)
    {
        const QString base = AppConfig::current().apiBaseUrl() + QStringLiteral("|prod");
        const QByteArray triple = QJsonDocument(QJsonArray { QStringLiteral("prod"), base, userId }).toJson(QJsonDocument::Compact);
        return QStringLiteral("membership_purchase_v1_") + QString::fromLatin1(triple.toBase64(QByteArray::Base64UrlEncoding));
    }

    // Signs in to 13800000001 once and closes the app; the account's id, empty when the sign-in gave none.
    [[nodiscard]] QString signInOnce()
    {
        start();
        signInToHome(kFirstPhone, kSamplePassword);
        const QString userId = container().read(sessionIdentityProvider).userId.value_or(QString());
        stop();
        return userId;
    }

    // The scope key inside a journal key, which the stored record repeats.
    [[nodiscard]] static QString scopeKeyOf(const QString &journalKey)
    {
        return journalKey.mid(QStringLiteral("membership_purchase_v1_").size());
    }

    [[nodiscard]] int countInLog(const QString &line) { return int(QString::fromUtf8(platform.output()).count(line)); }

    // The center from the mine page's membership card, as a member opens it.
    MembershipCenterPage *openCenterFromMine()
    {
        openPrimaryTab(QStringLiteral("我的"));
        MinePage *mine = nullptr;
        waitFor([&] {
            mine = qobject_cast<MinePage *>(router()->currentPage());
            auto *card = mine ? mine->findChild<MembershipCompactCard *>() : nullptr;
            return card && card->isVisible();
        });
        QTest::mouseClick(mine->findChild<MembershipCompactCard *>()->summaryRow(), Qt::LeftButton);
        waitFor([&] { return shownCenter() != nullptr; });
        return shownCenter();
    }

    // Activates the center's row until the router shows the page it opens (a tap that comes while the
    // navigation guard still holds the one before is activated again).
    void openFromCenter(const QString &row, const QString &location)
    {
        QElapsedTimer sinceTap;
        waitFor([&] {
            if (router()->currentLocation() == location)
                return true;
            if (shownCenter() && shownCenter()->row(row) && (!sinceTap.isValid() || sinceTap.hasExpired(3000))) {
                shownCenter()->row(row)->activate();
                sinceTap.start();
            }
            return false;
        });
    }

    // The center from its top, once it has slid into place.
    void shootCenter(const QString &name)
    {
        screenshot(name, { .arrange = [this] {
            waitFor([&] {
                QWidget *page = router()->currentPage();
                return page && page->mapTo(window.get(), QPoint(0, 0)).x() == 0;
            });
            shownCenter()->scaffold()->scrollArea()->verticalScrollBar()->setValue(0);
        } });
    }
};

} // namespace e2e
