// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Translations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace Translations {

// Loads the language table into a translator parented to the application. A failed load deletes it
// at once, while an installed one must outlive this call because Qt keeps only the pointer.
bool install(QCoreApplication& application)
{
    auto* translator = new QTranslator(&application);
    if (!translator->load(QLocale(), u"corvane"_s, u"_"_s, QString::fromLatin1(kResourceFolder))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace Translations
