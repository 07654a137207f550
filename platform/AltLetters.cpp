// SPDX-License-Identifier: MIT
#include "platform/AltLetters.h"

#include <QAbstractSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

using namespace Qt::StringLiterals;

namespace {

bool takesText(const QObject *target)
{
    return qobject_cast<const QLineEdit *>(target) || qobject_cast<const QAbstractSpinBox *>(target)
        || qobject_cast<const QTextEdit *>(target) || qobject_cast<const QPlainTextEdit *>(target);
}

// A key that would type a character while Alt is held.
bool typesWithAlt(const QKeyEvent *event)
{
    if (!event->modifiers().testFlag(Qt::AltModifier))
        return false;
    const QString text = event->text();
    // Alt alone or with an arrow key carries no text, and Alt+Backspace carries a control
    // character, so these still reach the box; Alt+O carries "o" and is held back.
    return !text.isEmpty() && text.front().isPrint();
}

class AltLetterFilter : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning true ends delivery, so the box never sees the key press. Shortcut offers and
        // key releases are other event types and pass through.
        return event->type() == QEvent::KeyPress && takesText(watched)
            && typesWithAlt(static_cast<const QKeyEvent *>(event));
    }
};

} // namespace

void ignoreUnclaimedAltLetters(QApplication &app)
{
    const QString name = u"unclaimedAltLetters"_s;
    if (app.findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new AltLetterFilter(&app);
    // The search above finds the filter by this name; without it a second call would install
    // another.
    filter->setObjectName(name);
    app.installEventFilter(filter);
}
