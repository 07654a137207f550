#pragma once

#include "Control.h"

#include <QImage>

// A picture box. Stretch scales the picture to the box, each direction on its
// own, keeping or dropping whole rows and columns; Transparent leaves the
// pixels of the picture's lower-left colour undrawn.
class TImage : public TControl<QWidget>
{
    Q_OBJECT
    Q_PROPERTY(QImage Picture READ Picture WRITE setPicture)
    Q_PROPERTY(bool Stretch READ Stretch WRITE setStretch)
    Q_PROPERTY(bool Transparent READ Transparent WRITE setTransparent)

public:
    explicit TImage(QWidget *parent = nullptr);

    QImage Picture() const { return m_picture; }
    void setPicture(const QImage &picture);
    bool Stretch() const { return m_stretch; }
    void setStretch(bool on);
    bool Transparent() const { return m_transparent; }
    void setTransparent(bool on);

    // The colour left undrawn: the picture's lower-left pixel.
    QColor TransparentColor() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void prepare();

    QImage m_picture;
    QImage m_shown;
    bool m_stretch = false;
    bool m_transparent = false;
};

// The picture with every pixel of the given colour made fully transparent.
QImage withTransparentColor(const QImage &picture, QColor transparent);

// The same with the colour of the picture's lower-left pixel, the transparent
// colour of the layer's bitmaps.
QImage withLowerLeftTransparent(const QImage &picture);
