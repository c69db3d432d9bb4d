#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the post detail screen's comments and composer, in logical pixels.
struct PostCommentStyle final {
    QColor surface; // comment rows and the composer bar
    QColor divider; // between root comments, above the composer
    QColor highlight; // the focused comment's tint
    QColor replyBox; // behind the replies of a thread
    QColor accent; // "@" names, "回复", thread actions
    QColor liked; // a liked heart
    QColor muted; // times, counts, outline hearts
    QColor noticeAmber; // a comment waiting for review
    QColor noticeRed; // a comment removed by the platform
    QColor noticeGrey; // a comment deleted or not visible
    QColor avatarPlaceholder;
    QColor fieldFill; // the composer's text field
    QColor sendFill;
    QColor sendDisabled;
    QColor onAccent;
    NuvoTextStyle header; // "全部评论 (n)"
    NuvoTextStyle name;
    NuvoTextStyle body;
    NuvoTextStyle small; // times, counts, actions
    NuvoTextStyle state; // empty, loading failed, footer texts
    NuvoTextStyle postTitle;
    NuvoTextStyle postText;
    NuvoTextStyle pill; // origin and topic pills
    QColor pillFill;
    NuvoTextStyle actionLabel; // the action bar's counts
    qreal noticeTint = 0.08;

    int paddingH = 16;
    int paddingV = 12;
    int rootAvatar = 36;
    int replyAvatar = 28;
    int avatarGap = 10;
    int lineGap = 4;
    int metaHeight = 24;
    int likeWidth = 44;
    int menuWidth = 28;
    int iconSize = 16;
    int collapsedLines = 4;
    int noticePadding = 8;
    int noticeRadius = 8;
    int noticeIcon = 14;
    int threadActionHeight = 28;
    int threadRule = 12; // the short rule before a thread action
    int stateRowHeight = 96;
    int retryHeight = 30;
    int footerHeight = 44;
    int endSpacer = 36;
    int composerPadding = 10;
    int composerRadius = 18;
    int sendSize = 36;
    int spinnerSize = 16;
    int postAvatar = 40;
    int pillRadius = 11;
    int mediaGap = 6;
    int actionBarHeight = 48;
    int popoverWidth = 172;
    int popoverRow = 44;

    [[nodiscard]] static const PostCommentStyle &standard();
};
