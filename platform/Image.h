// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Control.h"
#include "platform/Renditions.h"

#include <QImage>

// A picture box. Stretch scales the picture to the box, each direction on its
// own, keeping or dropping whole rows and columns; Transparent leaves the
// pixels of the picture's lower-left colour undrawn. On a denser screen the
// picture is drawn from its rendition for that density.
class TImage : public TControl<QWidget>
{
    Q_OBJECT
    Q_PROPERTY(Renditions Picture READ pictures WRITE setPictures)
    Q_PROPERTY(bool Stretch READ Stretch WRITE setStretch)
    Q_PROPERTY(bool Transparent READ Transparent WRITE setTransparent)

public:
    explicit TImage(QWidget *parent = nullptr);

    // The picture of a 96-dpi screen, the one that is printed.
    QImage Picture() const { return m_pictures.picture(); }
    void setPicture(const QImage &picture);
    const Renditions &pictures() const { return m_pictures; }
    void setPictures(const Renditions &pictures);
    bool Stretch() const { return m_stretch; }
    void setStretch(bool on);
    bool Transparent() const { return m_transparent; }
    void setTransparent(bool on);

    // The colour left undrawn: the picture's lower-left pixel.
    QColor TransparentColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void changed();

    Renditions m_pictures;
    bool m_stretch = false;
    bool m_transparent = false;
    // What was last drawn, in device pixels, and for which screen.
    QImage m_shown;
    double m_shownDensity = 0;
    double m_shownRatio = 0;
};
