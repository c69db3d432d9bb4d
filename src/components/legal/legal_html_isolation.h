#pragma once

#include <QString>

// The content security policy every legal HTML text carries once isolated: nothing may be fetched, run,
// framed or submitted; only inline styles apply.
inline constexpr const char *kLegalContentSecurityPolicy
    = "default-src 'none'; style-src 'unsafe-inline'; script-src 'none'; connect-src 'none'; img-src 'none'; "
      "font-src 'none'; frame-src 'none'; object-src 'none'; base-uri 'none'; form-action 'none'";

// The legal HTML text made inert: every href except in-page anchors ("#...") is removed, and the opening head
// tag is replaced by a bare one followed by the policy meta tag. A text without a head tag gets no policy.
[[nodiscard]] QString isolatedLegalHtml(const QString &html);
