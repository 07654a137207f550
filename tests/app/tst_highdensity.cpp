// SPDX-License-Identifier: MIT
// The window on a screen denser than 96 dpi: the banners drawn from the renditions made for that
// density rather than blown up, the small pictures crisp, the folder indent grown with the rest.
// The program runs under several screen settings (app.cmake); every expectation follows from the
// density the window finds.

#include "app/Unit1.h"
#include "browse/DirectoryListBox.h"
#include "platform/Renditions.h"
#include "tests/support/WindowFixture.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QColor Navy(0, 0, 128);

QImage shot(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The device pixels of a grabbed window under a rectangle of the window.
QImage under(const QImage &shot, const QRect &area)
{
    const double ratio = shot.devicePixelRatio();
    return shot.copy(QRectF(QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio).toRect());
}

int rowsLikeTheOneAbove(const QImage &image)
{
    int same = 0;
    for (int y = 1; y < image.height(); ++y)
        same +=
            std::equal(image.constScanLine(y), image.constScanLine(y) + image.width() * 4, image.constScanLine(y - 1));
    return same;
}

QImage transposed(const QImage &image)
{
    return image.transformed(QTransform(0, 1, 1, 0, 0, 0));
}

// The picture file made for a whole density, its lower-left colour transparent; null when there is none.
QImage renditionFile(const QString &name, double density, const QRect &cell = {})
{
    const int scale = int(std::lround(density));
    if (std::abs(density - scale) > 1e-3)
        return {};
    const QString path = scale == 1 ? u":/assets/%1.bmp"_s.arg(name) : u":/assets/%1@%2x.bmp"_s.arg(name).arg(scale);
    QImage file(path);
    if (file.isNull())
        return {};
    if (!cell.isEmpty())
        file = file.copy(QRect(cell.topLeft() * scale, cell.size() * scale));
    file.setDevicePixelRatio(1);
    return withLowerLeftTransparent(file);
}

QImage devicePixels(const QPixmap &pixmap)
{
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    image.setDevicePixelRatio(1);
    return image;
}

// The window shows a picture at density pixel for pixel as the file made for
// that density; between two densities (1.5), as an icon that holds only the
// file of the next larger one shows it at the same size and ratio, shrunk.
void verifyPicture(const QImage &shown, const QString &name, double density, QSize size, double ratio,
                   const QRect &cell = {})
{
    const QImage exact = renditionFile(name, density, cell);
    if (!exact.isNull()) {
        QCOMPARE(shown, exact.convertToFormat(QImage::Format_ARGB32));
        return;
    }
    const QImage larger = renditionFile(name, std::ceil(density), cell);
    QVERIFY2(!larger.isNull(), qPrintable(u"no picture of %1 at %2 or above"_s.arg(name).arg(density)));
    QCOMPARE(shown, devicePixels(QIcon(QPixmap::fromImage(larger)).pixmap(size, ratio)));
}

// Leftmost column of a black outline pixel in a band of rows.
int firstBlackColumn(const QImage &image, int top, int bottom)
{
    for (int x = 0; x < image.width(); ++x) {
        for (int y = top; y < bottom; ++y) {
            if (image.pixel(x, y) == qRgb(0, 0, 0))
                return x;
        }
    }
    return -1;
}

} // namespace

class TestHighDensity : public QObject
{
    Q_OBJECT

    std::optional<WindowFixture> fixture;
    QTemporaryDir folder;
    std::unique_ptr<TForm1> form;
    double density = 1;

private Q_SLOTS:
    void initTestCase()
    {
        fixture.emplace();
        QVERIFY(folder.isValid());
        QVERIFY(QDir::setCurrent(folder.path()));
        form = std::make_unique<TForm1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        density = pictureDensity(*form);
        QVERIFY2(density > 1.2, "the screen is not denser than 96 dpi");
    }

    void cleanupTestCase()
    {
        form.reset();
        fixture.reset();
    }

    void banners_data()
    {
        QTest::addColumn<QString>("image");
        QTest::newRow("Image2") << u"Image2"_s;
        QTest::newRow("Image3") << u"Image3"_s;
    }

    // Drawn from the rendition for the density, each device pixel shows its own part of the
    // lettering: no run of rows or columns repeats the one before, as a blown-up picture would.
    // Only the white margins round the lettering, now navy, may.
    void banners()
    {
        QFETCH(QString, image);
        auto *box = form->findChild<TImage *>(image);
        QVERIFY(box);
        const QImage painted = under(shot(form.get()), box->geometry());
        QCOMPARE(painted.size(), (QSizeF(box->size()) * box->devicePixelRatioF()).toSize());

        const int rows = rowsLikeTheOneAbove(painted);
        const int columns = rowsLikeTheOneAbove(transposed(painted));
        QVERIFY2(rows <= painted.height() * 3 / 100, qPrintable(u"%1 rows of %2"_s.arg(rows).arg(painted.height())));
        QVERIFY2(columns <= painted.width() * 3 / 100,
                 qPrintable(u"%1 columns of %2"_s.arg(columns).arg(painted.width())));

        int navyPixels = 0;
        for (int y = 0; y < painted.height(); ++y) {
            for (int x = 0; x < painted.width(); ++x)
                navyPixels += painted.pixelColor(x, y) == Navy;
        }
        const double share = double(navyPixels) / (painted.width() * painted.height());
        QVERIFY2(share > 0.5 && share < 0.85, qPrintable(QString::number(share)));
    }

    void glyphs_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("strip");
        QTest::newRow("BitBtn1") << u"BitBtn1"_s << u"printer"_s;
        QTest::newRow("BitBtn2") << u"BitBtn2"_s << u"notepad"_s;
    }

    // The button asks its icon for the glyph at the screen's density and gets the rendition made
    // for it, pixel for pixel.
    void glyphs()
    {
        QFETCH(QString, button);
        QFETCH(QString, strip);
        auto *b = form->findChild<TBitBtn *>(button);
        QVERIFY(b);
        const QImage glyph = devicePixels(b->icon().pixmap(b->iconSize(), b->devicePixelRatioF()));
        QCOMPARE(glyph.size(), (QSizeF(16, 16) * density).toSize());
        verifyPicture(glyph, strip, density, b->iconSize(), b->devicePixelRatioF(), QRect(0, 0, 16, 16));
    }

    void listPictures()
    {
        TDirectoryListBox *list = form->DirectoryListBox1;
        const QIcon open = list->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>();
        const QImage picture = devicePixels(open.pixmap(list->iconSize(), list->devicePixelRatioF()));
        QCOMPARE(picture.size(), (QSizeF(16, 15) * density).toSize());
        verifyPicture(picture, u"OPENFOLDER"_s, density, list->iconSize(), list->devicePixelRatioF());
    }

    // Each level of the folder path stands 7 layout pixels right of the one above it.
    void folderIndentGrowsWithTheLayout()
    {
        TDirectoryListBox *list = form->DirectoryListBox1;
        QVERIFY(list->model()->rowCount() >= 3);
        const QImage painted = shot(list->viewport());
        const double ratio = painted.devicePixelRatio();
        QList<int> lefts;
        for (int row = 0; row < 3; ++row) {
            const QRect band = list->visualRect(list->model()->index(row, 0));
            lefts << firstBlackColumn(painted, int(band.top() * ratio), int(band.bottom() * ratio));
        }
        const double step = 7 * density;
        QVERIFY2(std::abs(lefts[1] - lefts[0] - step) <= 1 && std::abs(lefts[2] - lefts[1] - step) <= 1,
                 qPrintable(u"pictures at %1, %2, %3"_s.arg(lefts[0]).arg(lefts[1]).arg(lefts[2])));
    }
};

QTEST_MAIN(TestHighDensity)
#include "tst_highdensity.moc"
