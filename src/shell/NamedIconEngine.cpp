// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/NamedIconEngine.h"

#include <utility>

using namespace Qt::StringLiterals;

// Passes drawing, size and pixmap requests on to the wrapped QIcon, while the name is only
// reported and never used to find an image; both are set here, and nothing checks that they match.
NamedIconEngine::NamedIconEngine(QString name, QIcon images)
    : m_name(std::move(name)), m_images(std::move(images))
{}

void NamedIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                            QIcon::State state)
{
    m_images.paint(painter, rect, Qt::AlignCenter, mode, state);
}

QSize NamedIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return m_images.actualSize(size, mode, state);
}

QPixmap NamedIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return m_images.pixmap(size, mode, state);
}

QPixmap NamedIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                                      qreal scale)
{
    return m_images.pixmap(size, scale, mode, state);
}

QList<QSize> NamedIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    return m_images.availableSizes(mode, state);
}

QString NamedIconEngine::iconName()
{
    return m_name;
}

bool NamedIconEngine::isNull()
{
    // Judged by the images alone: an engine with a name but no images still counts as null.
    return m_images.isNull();
}

QString NamedIconEngine::key() const
{
    return u"NamedIconEngine"_s;
}

QIconEngine* NamedIconEngine::clone() const
{
    // QIcon calls this when a shared icon is about to be changed; the caller owns the copy, which
    // shares its data implicitly.
    return new NamedIconEngine(m_name, m_images);
}
