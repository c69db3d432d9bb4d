#pragma once

#include "e2e/platform/flow_journey.h"
#include "pages/mine/edit_profile_page.h"
#include "pages/mine/mine_page.h"
#include "pages/mine/mine_settings_page.h"

#include <QDir>
#include <QElapsedTimer>

namespace e2e {

// A journey of the mine tab: it reaches its first page as a user does, from "我的" in the tab bar through the
// entries of the mine page ("设置", "编辑个人资料") and the rows of the settings page.
class MineJourneyTest : public FlowJourneyTest {
protected:
    // Uploads and the first reads of a loaded machine may take a while. A failure tells where the app stood.
    void waitFor(const std::function<bool()> &condition, int line = __builtin_LINE()) const
    {
        try {
            testsupport::runUntil(condition, 45s);
        } catch (...) {
            QWidget *page = window ? router()->currentPage() : nullptr;
            ADD_FAILURE()
                << "line " << line << " at " << router()->currentLocation().toStdString() << " on "
                << (page ? page->metaObject()->className() : "no page") << ", toast: " << toastText().toStdString()
                << "\nlast requests:\n"
                << const_cast<testsupport::LocalPlatformProcess &>(platform).output().right(1500).toStdString();
            throw;
        }
    }

    // "我的" in the tab bar, until the mine page is on screen.
    MinePage *openMineTab()
    {
        openPrimaryTab(QStringLiteral("我的"));
        waitFor([&] { return currentPage<MinePage>() && currentPage<MinePage>()->isVisible(); });
        return currentPage<MinePage>();
    }

    // Taps the shown widget of that name on the page on screen until the condition holds: a tap within the
    // double-tap guard's interval of the last push is absorbed, so it is tapped again, but only once the page it
    // was on is still on screen a while later (a push of a loaded app may take longer than the guard's interval,
    // and a second tap then would push the page twice).
    void tapUntil(const QString &name, const std::function<bool()> &condition)
    {
        QElapsedTimer sinceTap;
        try {
            waitFor([&] {
                if (condition())
                    return true;
                QWidget *target = shownOnPage(name);
                if (target && (!sinceTap.isValid() || sinceTap.hasExpired(3000))) {
                    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
                    sinceTap.start();
                }
                return false;
            });
        } catch (...) {
            QWidget *page = router()->currentPage();
            ADD_FAILURE() << "tapping " << name.toStdString() << " led nowhere: at " << router()->currentLocation().toStdString()
                          << " on " << (page ? page->metaObject()->className() : "no page");
            throw;
        }
    }

    // Taps the widget of that name until a page W is on screen.
    template<typename W>
    W *tapUntilPage(const QString &name)
    {
        tapUntil(name, [&] { return currentPage<W>() && currentPage<W>()->isVisible(); });
        return currentPage<W>();
    }

    // Taps the widget of that name until the router is at the location.
    void tapUntilAt(const QString &name, const QString &location)
    {
        tapUntil(name, [&] { return router()->currentLocation() == location; });
    }

    // "我的", "设置" and then the settings row with that key ("mine-settings-security", "mine-settings-about" ...).
    template<typename W>
    W *openFromSettings(const QString &row)
    {
        openMineTab();
        tapUntilPage<MineSettingsPage>(QStringLiteral("mine-settings-entry"));
        return tapUntilPage<W>(row);
    }

    // "我的" and then "编辑个人资料".
    EditProfilePage *openEditProfile()
    {
        openMineTab();
        return tapUntilPage<EditProfilePage>(QStringLiteral("mine-edit-profile-entry"));
    }

private:
    [[nodiscard]] QWidget *shownOnPage(const QString &name) const
    {
        QWidget *page = router()->currentPage();
        if (!page)
            return nullptr;
        for (QWidget *widget : page->findChildren<QWidget *>(name)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }
};

} // namespace e2e
