// SPDX-License-Identifier: MIT
// A view of rows of one height against a QListView set up as a list of such rows (uniform item
// sizes, a grid of the row height): after every key, wheel step, click, resize and change of
// the model both have the same current and selected rows, the same first row in view, the same
// rectangle for the current row, the same scroll bar and the same pixels, and show a screen
// reader the same rows.

#include "platform/UniformRowView.h"

#include <QAccessible>
#include <QApplication>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

class RowHeightDelegate : public QStyledItemDelegate
{
public:
    RowHeightDelegate(int height, QObject *parent) : QStyledItemDelegate(parent), m_height(height) { }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_height};
    }

private:
    int m_height;
};

const QStringList &names(int count)
{
    static std::map<int, QStringList> made;
    QStringList &list = made[count];
    if (list.size() != count)
        for (int i = 0; i < count; ++i)
            list.append(u"file%1.txt"_s.arg(i, 6, 10, QChar(u'0')));
    return list;
}

void setUp(QListView *view, QAbstractItemModel *model, int rowHeight)
{
    view->setModel(model);
    view->setItemDelegate(new RowHeightDelegate(rowHeight, view));
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setTextElideMode(Qt::ElideNone);
    view->setWordWrap(false);
}

// The view's frame around a viewport of the given size.
void resizeViewport(QListView *view, int width, int height)
{
    const int frame = 2 * view->frameWidth();
    view->resize(width + frame, height + frame);
}

void wheel(QWidget *viewport, int delta)
{
    const QPoint at(10, 10);
    QWheelEvent event(at, viewport->mapToGlobal(at), {}, {0, delta}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(viewport, &event);
}

QAbstractItemView::ScrollHint hintNamed(const QString &name)
{
    static const std::map<QString, QAbstractItemView::ScrollHint> hints = {
        {u"visible"_s, QAbstractItemView::EnsureVisible},
        {u"top"_s, QAbstractItemView::PositionAtTop},
        {u"bottom"_s, QAbstractItemView::PositionAtBottom},
        {u"center"_s, QAbstractItemView::PositionAtCenter}};
    return hints.at(name);
}

Qt::Key keyNamed(const QString &name)
{
    static const std::map<QString, Qt::Key> keys = {
        {u"Up"_s, Qt::Key_Up},     {u"Down"_s, Qt::Key_Down},         {u"PageUp"_s, Qt::Key_PageUp},
        {u"Home"_s, Qt::Key_Home}, {u"PageDown"_s, Qt::Key_PageDown}, {u"End"_s, Qt::Key_End},
        {u"Left"_s, Qt::Key_Left}, {u"Right"_s, Qt::Key_Right},       {u"Space"_s, Qt::Key_Space}};
    return keys.at(name);
}

// What the user sees of a view and what it answers, in one line to compare.
QString stateOf(QListView *view, int activated)
{
    QStringList selected;
    for (const QModelIndex &index : view->selectionModel()->selectedIndexes())
        selected.append(QString::number(index.row()));
    // QListView makes a row as wide as the last row's text where that is wider than the viewport,
    // which it paints and clicks no further than.
    QRect current = view->visualRect(view->currentIndex());
    current.setWidth(std::min(current.width(), view->viewport()->width()));
    const QScrollBar *bar = view->verticalScrollBar();
    return u"current %1 selected [%2] top %3 rect %4,%5 %6x%7 bar %8 in %9..%10 page %11 step %12 activated %13"_s
        .arg(view->currentIndex().row())
        .arg(selected.join(u','))
        .arg(view->indexAt(QPoint(0, 0)).row())
        .arg(current.x())
        .arg(current.y())
        .arg(current.width())
        .arg(current.height())
        .arg(bar->value())
        .arg(bar->minimum())
        .arg(bar->maximum())
        .arg(bar->pageStep())
        .arg(bar->singleStep())
        .arg(activated);
}

// The viewport drawn afresh, with the focus.
QImage pixelsOf(QListView *view)
{
    view->setFocus();
    return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// True when the viewport on the screen shows what it would draw afresh: the pixels kept as it
// scrolled moved as far as the rows did.
bool showsItsRows(QListView *view)
{
    QCoreApplication::processEvents();
    const QWidget *viewport = view->viewport();
    const QPoint at = viewport->mapTo(view->window(), QPoint(0, 0));
    const QImage shown =
        view->screen()
            ->grabWindow(view->window()->winId(), at.x(), at.y(), viewport->width(), viewport->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    return shown == view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestUniformRowView : public QObject
{
    Q_OBJECT

    QStringListModel m_model;
    std::unique_ptr<QWidget> m_window;
    // The reference and the view under test, side by side in one window.
    std::array<QListView *, 2> m_views{};
    std::array<int, 2> m_activated{-1, -1};

    void showViews(int rowHeight, int width, int height)
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(2 * width + 100, 3 * height + 400);
        auto *reference = new QListView(m_window.get());
        reference->setUniformItemSizes(true);
        reference->setGridSize(QSize(1, rowHeight));
        auto *view = new UniformRowView(m_window.get());
        view->setRowHeight(rowHeight);
        m_views = {reference, view};
        for (int i = 0; i < 2; ++i) {
            setUp(m_views[i], &m_model, rowHeight);
            m_views[i]->move(i * (width + 50), 0);
            resizeViewport(m_views[i], width, height);
            connect(m_views[i], &QAbstractItemView::doubleClicked, this,
                    [this, i](const QModelIndex &index) { m_activated[i] = index.row(); });
        }
        m_window->show();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // Each has had the focus once, which makes its first row current.
        for (QListView *view : m_views)
            view->setFocus();
    }

    // An action on one view: "Down", "type:file05", "wheel:-120", "click:10,20",
    // "doubleclick:10,20", "resize:141,60", "rows:10", "scrollto:150:center", "bar:40", "wait:600",
    // "alternate" (rows in alternating colours).
    void act(QListView *view, const QString &action)
    {
        // Painted with the focus before the action, which then paints only what it changes.
        view->setFocus();
        QCoreApplication::processEvents();
        const QStringList parts = action.split(u':');
        const QString &verb = parts[0];
        const QStringList numbers = parts.value(1).split(u',');
        const QPoint point(numbers.value(0).toInt(), numbers.value(1).toInt());
        if (verb == u"type")
            QTest::keyClicks(view, parts[1]);
        else if (verb == u"wheel")
            wheel(view->viewport(), parts[1].toInt());
        else if (verb == u"click")
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
        else if (verb == u"doubleclick")
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, point);
        else if (verb == u"resize")
            resizeViewport(view, point.x(), point.y());
        else if (verb == u"scrollto")
            view->scrollTo(m_model.index(parts[1].toInt()), hintNamed(parts[2]));
        else if (verb == u"bar")
            view->verticalScrollBar()->setValue(parts[1].toInt());
        else if (verb == u"alternate")
            view->setAlternatingRowColors(true);
        else
            QTest::keyClick(view, keyNamed(verb));
    }

    // Some actions change what both views show or need time to pass: done once for both.
    bool actOnBoth(const QString &action)
    {
        const QStringList parts = action.split(u':');
        if (parts[0] == u"rows")
            m_model.setStringList(names(parts[1].toInt()));
        else if (parts[0] == u"wait")
            QTest::qWait(parts[1].toInt());
        else
            return false;
        return true;
    }

    void compareViews(const QString &after)
    {
        // Posted layouts, and the scroll bars shown or hidden after them, settle as they would
        // before the user's next action.
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(m_views[1], m_activated[1]), stateOf(m_views[0], m_activated[0]), 1000);
        QTRY_VERIFY2_WITH_TIMEOUT(showsItsRows(m_views[1]), qPrintable(u"stale pixels after "_s + after), 1000);
        QTRY_VERIFY2_WITH_TIMEOUT(pixelsOf(m_views[1]) == pixelsOf(m_views[0]),
                                  qPrintable(u"pixels differ after "_s + after), 1000);
    }

private Q_SLOTS:
    void cleanup()
    {
        m_window.reset();
        m_views = {};
        m_activated = {-1, -1};
        m_model.setStringList({});
    }

    void actsAsTheListView_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("rowHeight");
        // Of the viewport, in pixels.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QStringList>("actions");

        const QStringList keys = {u"Down"_s,   u"Down"_s, u"PageDown"_s, u"PageDown"_s, u"PageUp"_s,   u"End"_s,
                                  u"PageUp"_s, u"Up"_s,   u"PageUp"_s,   u"Home"_s,     u"PageDown"_s, u"Right"_s,
                                  u"Left"_s,   u"End"_s,  u"PageDown"_s, u"Down"_s,     u"Home"_s,     u"Up"_s};
        // Seven rows of 13 and half of an eighth.
        QTest::newRow("keys, long list") << 300 << 13 << 141 << 97 << keys;
        QTest::newRow("keys, 100,000 rows") << 100000 << 13 << 141 << 97 << keys;
        QTest::newRow("keys, rows of a dense screen") << 300 << 20 << 141 << 150 << keys;
        QTest::newRow("keys, fewer rows than fit") << 3 << 13 << 141 << 97 << keys;
        QTest::newRow("keys, as many rows as fit exactly") << 7 << 13 << 141 << 91 << keys;
        QTest::newRow("keys, one more row than fits") << 8 << 13 << 141 << 91 << keys;
        QTest::newRow("keys, room for one row and a half") << 50 << 13 << 141 << 20 << keys;
        QTest::newRow("keys, viewport lower than a row") << 50 << 13 << 141 << 9 << keys;
        QTest::newRow("keys, empty list") << 0 << 13 << 141 << 97 << QStringList{u"Down"_s, u"End"_s, u"PageUp"_s};
        QTest::newRow("first letters") << 100000 << 13 << 141 << 97
                                       << QStringList{u"type:file0500"_s, u"Down"_s, u"type:file09"_s,
                                                      u"type:file00001"_s};
        QTest::newRow("wheel") << 300 << 13 << 141 << 97
                               << QStringList{u"wheel:-120"_s, u"wheel:-120"_s,  u"wheel:-360"_s,
                                              u"wheel:120"_s,  u"End"_s,         u"wheel:-120"_s,
                                              u"wheel:240"_s,  u"click:20,30"_s, u"wheel:-960"_s};
        QTest::newRow("wheel, few rows") << 5 << 13 << 141 << 97
                                         << QStringList{u"wheel:-120"_s, u"click:5,5"_s, u"wheel:-120"_s};
        QTest::newRow("alternating colours")
            << 300 << 13 << 141 << 97
            << QStringList{u"alternate"_s, u"Down"_s, u"wheel:-120"_s, u"click:5,20"_s, u"PageDown"_s};
        QTest::newRow("clicks") << 300 << 13 << 141 << 97
                                << QStringList{u"click:5,5"_s,   u"click:140,40"_s,      u"click:70,90"_s,
                                               u"wait:700"_s,    u"doubleclick:10,30"_s, u"bar:100"_s,
                                               u"click:10,12"_s, u"click:10,13"_s,       u"Space"_s};
        QTest::newRow("clicks below the last row")
            << 3 << 13 << 141 << 97
            << QStringList{u"click:10,20"_s, u"click:10,39"_s, u"click:10,60"_s, u"doubleclick:10,60"_s};
        QTest::newRow("resizes") << 300 << 13 << 141 << 97
                                 << QStringList{
                                        u"End"_s,         u"resize:141,40"_s,  u"Up"_s,       u"resize:141,300"_s,
                                        u"PageUp"_s,      u"resize:141,91"_s,  u"PageDown"_s, u"resize:80,97"_s,
                                        u"click:60,50"_s, u"resize:141,600"_s, u"PageDown"_s, u"resize:141,97"_s};
        QTest::newRow("model resets") << 300 << 13 << 141 << 97
                                      << QStringList{u"End"_s,     u"rows:100000"_s, u"End"_s,      u"PageUp"_s,
                                                     u"rows:10"_s, u"Down"_s,        u"PageDown"_s, u"rows:0"_s,
                                                     u"Down"_s,    u"rows:300"_s,    u"PageDown"_s, u"bar:293"_s,
                                                     u"rows:7"_s,  u"End"_s};
        QTest::newRow("scroll hints") << 300 << 13 << 141 << 97
                                      << QStringList{u"scrollto:150:top"_s,     u"scrollto:150:bottom"_s,
                                                     u"scrollto:150:center"_s,  u"scrollto:2:center"_s,
                                                     u"scrollto:299:top"_s,     u"scrollto:5:visible"_s,
                                                     u"scrollto:298:visible"_s, u"bar:40"_s,
                                                     u"scrollto:46:visible"_s,  u"scrollto:47:visible"_s,
                                                     u"scrollto:39:visible"_s,  u"scrollto:3:bottom"_s};
    }

    void actsAsTheListView()
    {
        QFETCH(int, count);
        QFETCH(int, rowHeight);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QStringList, actions);
        m_model.setStringList(names(count));
        showViews(rowHeight, width, height);
        compareViews(u"showing"_s);
        for (const QString &action : actions) {
            if (!actOnBoth(action))
                for (QListView *view : m_views)
                    act(view, action);
            compareViews(action);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The rows as a screen reader finds them: a list with one child per row, each at its row's
    // place and named by its text, and the child under a point.
    void showsAScreenReaderTheListViewsRows()
    {
        m_model.setStringList(names(300));
        showViews(13, 141, 97);
        for (QListView *view : m_views)
            act(view, u"bar:40"_s);
        std::array<QAccessibleInterface *, 2> lists{};
        for (int i = 0; i < 2; ++i)
            lists[i] = QAccessible::queryAccessibleInterface(m_views[i]);
        QCOMPARE(lists[1]->role(), lists[0]->role());
        QCOMPARE(lists[1]->childCount(), lists[0]->childCount());
        const auto placeOf = [this](int view, QAccessibleInterface *row) {
            return row->rect().translated(-m_views[view]->viewport()->mapToGlobal(QPoint(0, 0)));
        };
        for (int row : {0, 39, 40, 41, 47, 48, 299}) {
            QCOMPARE(placeOf(1, lists[1]->child(row)), placeOf(0, lists[0]->child(row)));
            QCOMPARE(lists[1]->child(row)->text(QAccessible::Name), lists[0]->child(row)->text(QAccessible::Name));
        }
        for (const QPoint point : {QPoint(20, 20), QPoint(1, 96), QPoint(130, 0)}) {
            std::array<QString, 2> found;
            for (int i = 0; i < 2; ++i) {
                const QPoint global = m_views[i]->viewport()->mapToGlobal(point);
                if (QAccessibleInterface *hit = lists[i]->childAt(global.x(), global.y()))
                    found[i] = hit->text(QAccessible::Name);
            }
            QCOMPARE(found[1], found[0]);
        }
    }
};

QTEST_MAIN(TestUniformRowView)
#include "tst_uniformrowview.moc"
