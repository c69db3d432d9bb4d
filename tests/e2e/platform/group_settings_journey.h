#pragma once

// A group's settings screen driven through the running application against the local platform: opened from the
// group conversation's header as a user does, its rows tapped and its switches flipped once they take input, the
// window saved at both sizes.
#include "components/mine/mine_setting_row.h"
#include "components/mine/mine_setting_switch_row.h"
#include "pages/messages/chat_group_settings_page.h"
#include "viewmodels/messages/chat_group_settings_view_model.h"

#include "e2e/platform/chat_platform_journey.h"

namespace e2e {

class GroupSettingsJourneyTest : public ChatPlatformJourneyTest {
protected:
    // From the open group conversation, its header's settings entry; the page once its group is shown.
    ChatGroupSettingsPage *openGroupSettings()
    {
        if (!reached([&] {
                if (qobject_cast<ChatGroupSettingsPage *>(router()->currentPage()))
                    return true;
                if (QAbstractButton *action = shownButtonNamed(window.get(), QStringLiteral("conversation_header_action")))
                    click(action);
                return false;
            }))
            return nullptr;
        auto *page = qobject_cast<ChatGroupSettingsPage *>(router()->currentPage());
        return reached([page] {
            const ChatGroupSettingsState &state = page->viewModel()->state();
            return !state.loading && state.detail && state.preference && !state.busy;
        }) ? page : nullptr;
    }

    template<class W> [[nodiscard]] static W *shownWidget(QWidget *root, const QString &name)
    {
        for (W *widget : root->findChildren<W *>(name)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    void tapSettingsRow(QWidget *root, const QString &key)
    {
        // The rows are drawn again after every change: wait for the one that takes the tap.
        ASSERT_TRUE(reached([&] {
            MineSettingRow *row = shownWidget<MineSettingRow>(root, key);
            return row && row->isTappable();
        })) << key.toStdString();
        MineSettingRow *row = shownWidget<MineSettingRow>(root, key);
        QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
    }

    void flipSettingsSwitch(QWidget *root, const QString &key)
    {
        ASSERT_TRUE(reached([&] {
            MineSettingSwitchRow *row = shownWidget<MineSettingSwitchRow>(root, key);
            return row && row->isToggleEnabled();
        })) << key.toStdString();
        MineSettingRow *row = shownWidget<MineSettingSwitchRow>(root, key)->row();
        QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, row->rect().center());
    }

    void tapSettingsAction(QWidget *root, const QString &key)
    {
        ASSERT_TRUE(reached([&] { return shownButtonNamed(root, key) != nullptr; })) << key.toStdString();
        click(shownButtonNamed(root, key));
    }

    // One key event per character, as a keyboard with an input method sends them.
    static void typeKeys(QWidget *input, const QString &text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(input, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(input, &release);
        }
    }

    // The window at the app's own size and at 1440x900, when the run asks for screenshots.
    void settingsShot(const QString &name)
    {
        const QString folder = qEnvironmentVariable("MAROVANE_SHOTS_DIR");
        if (folder.isEmpty())
            return;
        const QSize size = window->size();
        for (const QSize &at : { QSize(440, 844), QSize(1440, 900) }) {
            window->resize(at);
            testsupport::runUntilSettled(20s);
            window->grab().save(folder + QStringLiteral("/%1-%2.png").arg(name).arg(at.width()));
        }
        window->resize(size);
        testsupport::runUntilIdle();
    }
};

} // namespace e2e
