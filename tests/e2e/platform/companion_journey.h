#pragma once

#include "components/common/nuvo_choice_sheet.h"
#include "components/common/nuvo_date_picker.h"
#include "components/companion/companion_async_view.h"
#include "e2e/platform/platform_journey.h"
#include "main/app_provider_scope.h"
#include "pages/companion/companion_booking_detail_page.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"
#include "viewmodels/companion/companion_booking_detail_state.h"

#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <memory>

namespace e2e {

// A journey through the companion screens: their router, opening a location, and finding and tapping what a page
// shows.
class CompanionJourneyTest : public PlatformJourneyTest {
protected:
    [[nodiscard]] ProviderContainer &container() const { return shown<AppProviderScope>(window.get())->container(); }
    [[nodiscard]] std::shared_ptr<AppRouter> router() const { return container().read(routerRefProvider); }

    // Goes to the location and gives the page of type P it shows.
    template<typename P> P *openPage(const QString &location)
    {
        const QPointer<QWidget> before = router()->currentPage();
        router()->go(location);
        waitFor([&] {
            QWidget *page = router()->currentPage();
            return page != before && dynamic_cast<P *>(page) != nullptr && router()->currentLocation() == location;
        });
        return dynamic_cast<P *>(router()->currentPage());
    }

    // Opens the booking page by path and waits for its blocks.
    CompanionBookingDetailPage *openBooking(const QString &id)
    {
        auto *page = openPage<CompanionBookingDetailPage>(QStringLiteral("/companion/bookings/") + id);
        if (!page)
            return nullptr;
        waitFor([&] { return page->state()->state().settled() && page->body()->shown() == CompanionAsyncView::Shown::content; });
        return page;
    }

    // A fresh start of the app signed in as another account.
    void switchTo(const QString &phone)
    {
        stop();
        secure = std::make_shared<InMemorySecureStore>();
        QFile::remove(directory.filePath(QStringLiteral("preferences.json")));
        start();
        signInToHome(phone, kSamplePassword);
    }

    // Whether some visible label or button of the page reads the text exactly.
    static bool showsText(QWidget *page, const QString &text)
    {
        for (QLabel *label : page->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == text)
                return true;
        }
        return button(page, text) != nullptr;
    }

    static QPushButton *button(QWidget *root, const QString &text)
    {
        for (QPushButton *candidate : root->findChildren<QPushButton *>()) {
            if (candidate->isVisible() && candidate->text() == text)
                return candidate;
        }
        return nullptr;
    }

    static void tap(QWidget *widget)
    {
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }

    // The visible button of that object name under root.
    static QPushButton *named(QWidget *root, const QString &name)
    {
        for (QPushButton *candidate : root->findChildren<QPushButton *>(name))
            if (candidate->isVisible())
                return candidate;
        return nullptr;
    }

    // The visible widget of type W and that object name under root.
    template<typename W> static W *visibleNamed(QWidget *root, const QString &name)
    {
        for (W *candidate : root->findChildren<W *>(name)) {
            if (candidate->isVisible())
                return candidate;
        }
        return nullptr;
    }

    // Waits for a choice sheet other than the one given and taps its option that reads the text.
    void choose(const QString &text, QPointer<NuvoChoiceSheet> &previous)
    {
        NuvoChoiceSheet *sheet = nullptr;
        waitFor([&] {
            sheet = visibleNamed<NuvoChoiceSheet>(window.get(), QStringLiteral("nuvo-choice-sheet"));
            return sheet && sheet != previous;
        });
        previous = sheet;
        QPushButton *option = nullptr;
        for (QPushButton *row : sheet->findChildren<QPushButton *>(QStringLiteral("nuvo-choice-option"))) {
            for (QLabel *label : row->findChildren<QLabel *>())
                option = label->text() == text ? row : option;
        }
        ASSERT_TRUE(option) << text.toStdString();
        option->click();
    }

    // On a reservation page: taps its date row, picks the day in the date picker and 10:00 in the hour and minute
    // sheets.
    void pickReserveStart(QWidget *page, const QDate &day)
    {
        waitFor([&] { return visibleNamed<QWidget>(page, QStringLiteral("reserve-date")) != nullptr; });
        tap(visibleNamed<QWidget>(page, QStringLiteral("reserve-date")));
        NuvoDatePickerDialog *dialog = nullptr;
        waitFor([&] {
            dialog = visibleNamed<NuvoDatePickerDialog>(window.get(), QStringLiteral("nuvo-date-picker"));
            return dialog != nullptr;
        });
        dialog->calendar()->setSelectedDate(day);
        waitFor([&] { return button(dialog, QStringLiteral("确定")) != nullptr; });
        tap(button(dialog, QStringLiteral("确定")));
        QPointer<NuvoChoiceSheet> sheet;
        choose(QStringLiteral("10时"), sheet);
        choose(QStringLiteral("10:00"), sheet);
    }

    // A screenshot of a reservation page scrolled so that its costs panel (the quote's rows) shows.
    static JourneyShot reserveCostsShown(QWidget *page)
    {
        return { .arrange = [page] {
            auto *form = page->findChild<QScrollArea *>(QStringLiteral("companion-reserve-form"));
            QWidget *costs = page->findChild<QWidget *>(QStringLiteral("reserve-costs"));
            if (form && costs)
                form->ensureWidgetVisible(costs, 0, 120);
        } };
    }

    // The open dialog of that name (one closed before may linger until it is deleted), once it is open.
    template<typename Dialog> Dialog *openDialogNamed(const QString &name)
    {
        const auto open = [&]() -> Dialog * {
            for (Dialog *dialog : window->findChildren<Dialog *>(name))
                if (dialog->isVisible())
                    return dialog;
            return nullptr;
        };
        waitFor([&] { return open() != nullptr; });
        return open();
    }
};

} // namespace e2e
