#pragma once

#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "e2e/platform/platform_journey.h"
#include "main/app_provider_scope.h"
#include "pages/mine/creator_access_gate.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"
#include "support/input_method_typing.h"

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QFileDialog>
#include <QImage>
#include <QPainter>

#include <utility>
#include <vector>

namespace e2e {

using testsupport::commitWithInputMethod;

// A journey of the account and content flows: the app's folders inside the test's own directory, and what such a
// journey reads and does besides clicking (toasts, picture files and the file chooser, the router's page).
class FlowJourneyTest : public PlatformJourneyTest {
protected:
    void SetUp() override
    {
        // The app's data and cache folders (avatar and post drafts, pictures) inside the test's own directory: a
        // fresh world hands out the same ids again.
        for (const char *name : { "XDG_DATA_HOME", "XDG_CACHE_HOME" }) {
            saved.emplace_back(name, qgetenv(name));
            qputenv(name, directory.filePath(QString::fromLatin1(name)).toUtf8());
        }
        PlatformJourneyTest::SetUp();
    }

    void TearDown() override
    {
        PlatformJourneyTest::TearDown();
        for (const auto &[name, value] : saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

    // The text of the toast on screen, or empty.
    [[nodiscard]] static QString toastText()
    {
        NuvoToastMessage *toast = NuvoToast::current();
        return toast ? toast->message() : QString();
    }

    // Waits until the toast says the text.
    void waitForToast(const QString &text) const
    {
        waitFor([&] { return toastText() == text; });
    }

    // A picture file of the test's own, painted in the colour with a label on it.
    [[nodiscard]] QString writePicture(const QString &name, const QColor &colour) const
    {
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(colour);
        QPainter painter(&image);
        painter.setPen(Qt::white);
        painter.drawText(image.rect(), Qt::AlignCenter, name);
        painter.end();
        const QString path = directory.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // Chooses the files in the file chooser the app opened, as a user types their names and presses Enter.
    void chooseFiles(const QStringList &paths) const
    {
        QFileDialog *dialog = nullptr;
        waitFor([&] { return (dialog = shownDialog()) != nullptr; });
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_TRUE(name);
        QStringList quoted;
        for (const QString &path : paths)
            quoted << (paths.size() > 1 ? QLatin1Char('"') + path + QLatin1Char('"') : path);
        name->setFocus();
        name->setText(quoted.join(QLatin1Char(' ')));
        QTest::keyClick(name, Qt::Key_Return);
        waitFor([&] { return shownDialog() == nullptr; });
    }

    // The provider container of the signed-in app, to read what the app holds now.
    [[nodiscard]] ProviderContainer &container() const
    {
        return shown<AppProviderScope>(window.get())->container();
    }

    [[nodiscard]] std::shared_ptr<AppRouter> router() const { return container().read(routerRefProvider); }

    // The page of the location on screen, if it is a W.
    template<typename W>
    [[nodiscard]] W *currentPage() const
    {
        QWidget *page = router()->currentPage();
        if (W *shown = qobject_cast<W *>(page))
            return shown;
        // A creator-only screen is shown inside its access gate once the gate lets it through.
        if (auto *gate = qobject_cast<CreatorAccessGate *>(page))
            return gate->current() == gate->child() ? qobject_cast<W *>(gate->child()) : nullptr;
        return nullptr;
    }

    // The back button ("返回") of the page on screen.
    void goBack() const
    {
        QWidget *page = router()->currentPage();
        ASSERT_TRUE(page);
        QAbstractButton *back = nullptr;
        for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
            if (button->isVisible() && (button->toolTip() == QStringLiteral("返回") || button->accessibleName() == QStringLiteral("返回")))
                back = button;
        }
        click(back);
    }

    // A chooser opens as a window of its own above the app's.
    [[nodiscard]] static QFileDialog *shownDialog()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

private:
    std::vector<std::pair<const char *, QByteArray>> saved;
};

} // namespace e2e
