// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QCoreApplication;

// The settings window's texts in the user's language: the English text is the key, so a missing
// entry shows the English text.
namespace Translations {

// Where the compiled tables live: ":/corvane/i18n/corvane_<language>.qm".
inline constexpr const char* kResourceFolder = ":/corvane/i18n";

// Loads the table for the user's locale, if there is one, into `application`. Returns whether a
// table was installed.
bool install(QCoreApplication& application);

} // namespace Translations
