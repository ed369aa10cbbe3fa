// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/typing_limit.h"

#include "shell/text936.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QValidator>

namespace shell {

bool fitsTypingLimit(const QString& text, int bytes)
{
    return codePage936Length(text) <= bytes;
}

QString passwordTooLongText()
{
    return QStringLiteral("口令过长，最多%1个字节（%2个汉字），请重新输入").arg(kTypingLimitBytes).arg(kTypingLimitBytes / 2);
}

QString fittingHead(const QString& inserted, int room)
{
    int used = 0;
    int i = 0;
    while (i < inserted.size()) {
        const int len = (inserted.at(i).isHighSurrogate() && i + 1 < inserted.size()) ? 2 : 1;
        const int cost = codePage936Length(inserted.mid(i, len));
        if (used + cost > room) break;
        used += cost;
        i += len;
    }
    return inserted.left(i);
}

namespace {

// Takes every insertion the user makes at its source (a typed key, a paste by key, menu or
// middle button, a drop, an input method's commit) and lets through only the leading
// characters that fit; text already in the box is never touched. Program edits (setText,
// insert) pass untouched, and deleting always works.
class TypingLimit : public QObject {
public:
    TypingLimit(QLineEdit* box, int bytes) : QObject(box), box_(box), bytes_(bytes) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != box_ || forwarding_ || box_->isReadOnly()) return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            return keyPress(static_cast<QKeyEvent*>(event));
        case QEvent::InputMethod:
            return inputMethod(static_cast<QInputMethodEvent*>(event));
        case QEvent::Drop:
            return drop(static_cast<QDropEvent*>(event));
        case QEvent::MouseButtonRelease:
            return middleButtonPaste(static_cast<QMouseEvent*>(event));
        case QEvent::ContextMenu:
            return contextMenu(static_cast<QContextMenuEvent*>(event));
        default:
            return false;
        }
    }

private:
    // Bytes left once the characters [from, from + length) of the box's text are gone.
    int roomReplacing(int from, int length) const
    {
        QString rest = box_->text();
        rest.remove(from, length);
        return bytes_ - codePage936Length(rest);
    }

    int roomReplacingSelection() const
    {
        return box_->hasSelectedText() ? roomReplacing(box_->selectionStart(), box_->selectedText().size())
                                       : roomReplacing(0, 0);
    }

    // Inserts what fits of `text` in place of the selection. Nothing fitting refuses the whole
    // insertion: the selection stays.
    void insertFitting(const QString& text)
    {
        const QString kept = fittingHead(text, roomReplacingSelection());
        if (kept.isEmpty() && !text.isEmpty()) return;
        box_->insert(kept);
    }

    bool fitsWhole(const QString& text, int room) const { return codePage936Length(text) <= room; }

    void paste(QClipboard::Mode mode) { insertFitting(QGuiApplication::clipboard()->text(mode)); }

    bool keyPress(QKeyEvent* key)
    {
        if (key->matches(QKeySequence::Paste)) {
            // Ctrl+Shift+Insert pastes the selection where the platform has one, as the box does.
            const bool selection = QGuiApplication::clipboard()->supportsSelection()
                                   && key->key() == Qt::Key_Insert
                                   && key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
            const QClipboard::Mode mode = selection ? QClipboard::Selection : QClipboard::Clipboard;
            if (fitsWhole(QGuiApplication::clipboard()->text(mode), roomReplacingSelection())) return false;
            paste(mode);
            return true;
        }
        if (!typesText(*key) || fitsWhole(key->text(), roomReplacingSelection())) return false;
        insertFitting(key->text());
        return true;
    }

    // The keys the box turns into text, by the same test the box applies.
    static bool typesText(const QKeyEvent& key)
    {
        const QString text = key.text();
        if (text.isEmpty()) return false;
        const QChar c = text.at(0);
        if (c.category() == QChar::Other_Format) return true;
        const Qt::KeyboardModifiers m = key.modifiers();
        if (m == Qt::ControlModifier || m == (Qt::ShiftModifier | Qt::ControlModifier)) return false;
        return c.isPrint() || c.category() == QChar::Other_PrivateUse
               || (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
    }

    bool inputMethod(QInputMethodEvent* im)
    {
        const QString commit = im->commitString();
        if (commit.isEmpty()) return false;
        // The box drops the selection, then the replaced stretch around the cursor, then inserts.
        QString rest = box_->text();
        int cursor = box_->cursorPosition();
        if (box_->hasSelectedText()) {
            cursor = box_->selectionStart();
            rest.remove(cursor, box_->selectedText().size());
        }
        const int from = qBound(0, cursor + im->replacementStart(), int(rest.size()));
        rest.remove(from, im->replacementLength());
        const int room = bytes_ - codePage936Length(rest);
        if (fitsWhole(commit, room)) return false;
        QInputMethodEvent cut(im->preeditString(), im->attributes());
        cut.setCommitString(fittingHead(commit, room), im->replacementStart(), im->replacementLength());
        forward(&cut);
        return true;
    }

    bool drop(QDropEvent* drop)
    {
        const QString text = drop->mimeData()->text();
        // A drop goes in at the drop point, replacing nothing.
        const int room = roomReplacing(0, 0);
        if (text.isNull() || fitsWhole(text, room)) return false;
        const QString kept = fittingHead(text, room);
        if (kept.isEmpty()) {
            drop->ignore();
            return true;
        }
        QMimeData data;
        data.setText(kept);
        QDropEvent cut(drop->position(), drop->possibleActions(), &data, drop->buttons(), drop->modifiers());
        forward(&cut);
        drop->setDropAction(cut.dropAction());
        drop->setAccepted(cut.isAccepted());
        return true;
    }

    bool middleButtonPaste(QMouseEvent* release)
    {
        if (release->button() != Qt::MiddleButton || !QGuiApplication::clipboard()->supportsSelection()) return false;
        const QString text = QGuiApplication::clipboard()->text(QClipboard::Selection);
        if (fitsWhole(text, roomReplacing(0, 0))) return false;
        box_->deselect();
        insertFitting(text);
        return true;
    }

    // The box's own menu, with its paste entry pasting through the limit.
    bool contextMenu(QContextMenuEvent* event)
    {
        if (box_->contextMenuPolicy() != Qt::DefaultContextMenu) return false;
        QMenu* menu = box_->createStandardContextMenu();
        if (!menu) return false;
        const QString pasteCaption = QLineEdit::tr("&Paste");
        for (QAction* action : menu->actions()) {
            if (action->objectName() != QLatin1String("edit-paste") && !action->text().startsWith(pasteCaption)) continue;
            QObject::disconnect(action, nullptr, box_, nullptr);
            connect(action, &QAction::triggered, this, [this] { paste(QClipboard::Clipboard); });
        }
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
        return true;
    }

    void forward(QEvent* event)
    {
        forwarding_ = true;
        QCoreApplication::sendEvent(box_, event);
        forwarding_ = false;
    }

    QLineEdit* box_;
    int bytes_;
    bool forwarding_ = false;
};

// The box's own check of every edit it makes itself: one the filter above has not foreseen is
// undone. Text the program sets is kept even when longer: the box shows what it is given.
class LimitValidator : public QValidator {
public:
    LimitValidator(QLineEdit* box, int bytes) : QValidator(box), bytes_(bytes) {}
    State validate(QString& input, int&) const override
    {
        return codePage936Length(input) <= bytes_ ? Acceptable : Invalid;
    }

private:
    int bytes_;
};

const char* const kLimitProperty = "vorbel_typing_limit";

// What an assistive technology sees of a limited box. Qt's own accessible line edit puts a screen
// reader's insert, replace and delete in with setText, past every event and the validator; this
// one takes such an edit whole when the result fits, and refuses it otherwise, as the box refuses
// a typed character. Reading is Qt's: the text (masked in a password box), selection and caret.
class LimitedBoxAccessible : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface {
public:
    explicit LimitedBoxAccessible(QLineEdit* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value) return shown();
        return QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString& text) override
    {
        if (t == QAccessible::Value) putIn(text);
        else QAccessibleWidget::setText(t, text);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (box()->isReadOnly()) s.readOnly = true;
        else s.editable = true;
        s.selectableText = true;
        if (box()->echoMode() != QLineEdit::Normal) s.passwordEdit = true;
        return s;
    }

    // Text.
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index != 0 || !box()->hasSelectedText()) return;
        *start = box()->selectionStart();
        *end = box()->selectionEnd();
    }
    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0) box()->deselect();
    }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0) box()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }
    QString text(int start, int end) const override { return shown().mid(start, end - start); }
    int characterCount() const override { return int(shown().size()); }
    QRect characterRect(int offset) const override
    {
        const QString s = shown();
        if (offset < 0 || offset >= s.size()) return {};
        // Measured from the caret, which the box places where it has scrolled its text to.
        const QFontMetrics metrics(box()->font());
        const int caret = box()->cursorPosition();
        const QRect caretRect = box()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const int x = offset >= caret ? caretRect.x() + metrics.horizontalAdvance(s.mid(caret, offset - caret))
                                      : caretRect.x() - metrics.horizontalAdvance(s.mid(offset, caret - offset));
        const QRect local(x, caretRect.y(), metrics.horizontalAdvance(s.at(offset)), caretRect.height());
        return QRect(box()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override { return box()->cursorPositionAt(box()->mapFromGlobal(point)); }
    void scrollToSubstring(int start, int end) override
    {
        box()->setCursorPosition(end);
        box()->setCursorPosition(start);
    }
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

    // Editing.
    void deleteText(int start, int end) override { putIn(box()->text().remove(start, end - start)); }
    void insertText(int offset, const QString& text) override { putIn(box()->text().insert(offset, text)); }
    void replaceText(int start, int end, const QString& text) override
    {
        putIn(box()->text().replace(start, end - start, text));
    }

private:
    QLineEdit* box() const { return static_cast<QLineEdit*>(widget()); }
    QString shown() const { return box()->echoMode() == QLineEdit::Normal ? box()->text() : box()->displayText(); }

    void putIn(const QString& text)
    {
        if (box()->isReadOnly()) return;
        // Deleting always works, as it does by key.
        const bool shorter = text.size() < box()->text().size();
        if (!shorter && codePage936Length(text) > box()->property(kLimitProperty).toInt()) return;
        box()->setText(text);
    }
};

QAccessibleInterface* limitedBoxFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("QLineEdit") || !object || !object->property(kLimitProperty).isValid()) return nullptr;
    return new LimitedBoxAccessible(static_cast<QLineEdit*>(object));
}

}  // namespace

void limitTyping(QLineEdit* box, int bytes)
{
    new TypingLimit(box, bytes);
    box->setValidator(new LimitValidator(box, bytes));
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(limitedBoxFactory);
        return true;
    }();
    (void)factoryInstalled;
    box->setProperty(kLimitProperty, bytes);
    // Qt may have made its own interface for the box while the window was being built (a name
    // given to it is announced); from now on assistive technologies see the limited one.
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(box);
    if (shown && !dynamic_cast<LimitedBoxAccessible*>(shown)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(shown));
        QAccessible::queryAccessibleInterface(box);
    }
}

}  // namespace shell
