// SPDX-License-Identifier: GPL-3.0-or-later
// The quick reader of the settings text against QSettings: whatever text it takes, it must read
// exactly as QSettings reads it.
#include "model/SettingsText.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>

#include <cstdlib>
#include <unistd.h>

using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QVariantHash> read = SettingsText::read(text);
    if (!read)
        return 0;
    // A name of its own each time: QSettings keeps what it read of a file.
    static int count = 0;
    const QString path =
        QDir::tempPath() + u"/fuzz_settings_text-%1-%2.conf"_s.arg(getpid()).arg(++count);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return 0;
    file.close();
    {
        const QSettings settings(path, QSettings::IniFormat);
        const QStringList keys = settings.allKeys();
        if (settings.status() != QSettings::NoError || keys.size() != read->size())
            std::abort();
        for (const QString& key : keys) {
            const QVariant expected = settings.value(key);
            const QVariant value = read->value(key);
            if (value.metaType() != expected.metaType() || value != expected)
                std::abort();
        }
    }
    QFile::remove(path);
    return 0;
}
