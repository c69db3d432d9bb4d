#pragma once

// Which version of a legal document a reader wants to see.
enum class LegalDocumentReadScope {
    // The newest remote update of any scope, else the shipped text.
    latest,
    // Always the text consented to at start-up.
    login,
    // The text of a pending or accepted "bootstrap" update, else the shipped text.
    authentication,
};
