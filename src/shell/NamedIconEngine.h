// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QString>

// An icon of ready images that also carries a theme icon's name: a panel that is given the icon
// by name (a StatusNotifierItem's IconName) looks it up in its own theme and may recolour it;
// whatever draws the icon itself gets the images.
class NamedIconEngine final : public QIconEngine {
public:
    NamedIconEngine(QString name, QIcon images);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QString iconName() override;
    bool isNull() override;
    QString key() const override;
    QIconEngine* clone() const override;

private:
    QString m_name;
    QIcon m_images;
};
