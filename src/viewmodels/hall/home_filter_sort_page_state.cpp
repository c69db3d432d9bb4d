/*
 * Holds the sort, category and follower limits being edited as one state value; each edit copies
 * state(), changes the copy and publishes it with setState(). Limits stay as text during editing
 * and become numbers only in confirmed(), so a half-typed limit needs no numeric form. The
 * constructor turns an incoming selection into that same text form.
 */
#include "viewmodels/hall/home_filter_sort_page_state.h"

HomeFilterSortPageState::HomeFilterSortPageState(std::optional<HomeCreatorFilterSelection> initialSelection)
    // The choices belong to the open page, not to an account.
    : ScreenStateHolder(HomeFilterSortState {}, {}, std::chrono::milliseconds(0))
{
    if (!initialSelection)
        return;
    // Kept outside the published state, so reset() clears the choices without changing the labels
    // or hiding the note.
    m_fromHallOfFame = initialSelection->fromHallOfFame;
    HomeFilterSortState initial;
    initial.sort = initialSelection->sort;
    initial.category = initialSelection->category;
    // A missing limit stays an empty text, which parseLimit() turns back into none, while a limit
    // of 0 becomes "0" and survives the round trip.
    if (initialSelection->minimumFollowers)
        initial.minimumText = QString::number(*initialSelection->minimumFollowers);
    if (initialSelection->maximumFollowers)
        initial.maximumText = QString::number(*initialSelection->maximumFollowers);
    // The preset stays none even when the minimum equals one.
    setState(initial);
}

void HomeFilterSortPageState::showActionError(const QString &)
{
}

QList<HomeCreatorSort> HomeFilterSortPageState::offeredSorts()
{
    return { HomeCreatorSort::comprehensive, HomeCreatorSort::followers, HomeCreatorSort::posts,
        HomeCreatorSort::recentActivity };
}

const QList<HomeFollowerPreset> &HomeFilterSortPageState::presets()
{
    // The chosen preset is stored as a position in this list, so the order here decides which
    // entry an index means.
    static const QList<HomeFollowerPreset> list = {
        { QStringLiteral("1千以上"), 1000 },
        { QStringLiteral("1万以上"), 10000 },
        { QStringLiteral("5万以上"), 50000 },
        { QStringLiteral("10万以上"), 100000 },
    };
    return list;
}

QString HomeFilterSortPageState::sortLabel(HomeCreatorSort sort) const
{
    switch (sort) {
    case HomeCreatorSort::comprehensive:
        return m_fromHallOfFame ? QStringLiteral("综合推荐") : QStringLiteral("综合排序");
    case HomeCreatorSort::followers:
        return QStringLiteral("粉丝数从高到低");
    case HomeCreatorSort::posts:
        return QStringLiteral("作品数从多到少");
    case HomeCreatorSort::recentActivity:
        return m_fromHallOfFame ? QStringLiteral("最近更新优先") : QStringLiteral("最近活跃优先");
    case HomeCreatorSort::newCreator:
        // This order is not offered on the page, so it gets an empty label.
        break;
    }
    return QString();
}

bool HomeFilterSortPageState::showsHallNote() const
{
    return m_fromHallOfFame;
}

QString HomeFilterSortPageState::hallNote()
{
    return QStringLiteral("综合推荐包含运营推荐因素；最近更新按作品发布时间排序，登录提示不参与排序。");
}

void HomeFilterSortPageState::chooseSort(HomeCreatorSort sort)
{
    HomeFilterSortState next = state();
    next.sort = sort;
    setState(next);
}

void HomeFilterSortPageState::tapCategory(const std::optional<QString> &code)
{
    HomeFilterSortState next = state();
    // With "a" chosen, tapping "a" gives none, tapping "b" gives "b", and tapping the entry
    // without a code gives none.
    next.category = (!code || code == next.category) ? std::nullopt : code;
    setState(next);
}

void HomeFilterSortPageState::setMinimumText(const QString &text)
{
    HomeFilterSortState next = state();
    // Separators and signs are removed and the remaining digits joined: "1,200" becomes "1200".
    next.minimumText = digitsOnly(text);
    next.preset.reset();
    setState(next);
}

void HomeFilterSortPageState::setMaximumText(const QString &text)
{
    HomeFilterSortState next = state();
    next.maximumText = digitsOnly(text);
    next.preset.reset();
    setState(next);
}

void HomeFilterSortPageState::choosePreset(int index)
{
    // An index outside the list leaves the state untouched.
    if (index < 0 || index >= presets().size())
        return;
    HomeFilterSortState next = state();
    // Index 1 gives the minimum "10000" and an empty maximum, since a preset has no upper bound.
    // The texts are written directly because setMinimumText() and setMaximumText() would clear the
    // preset.
    next.minimumText = QString::number(presets().at(index).minimum);
    next.maximumText.clear();
    next.preset = index;
    setState(next);
}

void HomeFilterSortPageState::reset()
{
    setState(HomeFilterSortState {});
}

HomeCreatorFilterSelection HomeFilterSortPageState::confirmed() const
{
    HomeCreatorFilterSelection selection;
    selection.sort = state().sort;
    selection.category = state().category;
    // A text that parseLimit() cannot turn into a number counts as no limit, just like an empty
    // one.
    selection.minimumFollowers = parseLimit(state().minimumText);
    selection.maximumFollowers = parseLimit(state().maximumText);
    // The flag describes how the page was opened, so it is not carried into the result.
    selection.fromHallOfFame = false;
    return selection;
}

QString HomeFilterSortPageState::digitsOnly(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        // ASCII digits only: other Unicode digits would not parse as a decimal limit.
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    return digits;
}

std::optional<qint64> HomeFilterSortPageState::parseLimit(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    // For text made only of digits, parsing fails only on overflow: 9223372036854775807 is
    // accepted, and one more gives none. Leading zeros do not matter, so "007" is 7.
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}
