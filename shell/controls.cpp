// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QFont>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace shell {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

void PictureBox::setPicture(const QPixmap& picture)
{
    picture_ = picture;
    update();
}

QRect PictureBox::pictureRect() const
{
    if (picture_.isNull()) return {};
    QSize size = picture_.size();
    // Example: a 400×200 picture in a 100×100 box scales to 100×50, placed at (0, 25). A picture
    // that fits keeps its size and is only centred.
    if (size.width() > width() || size.height() > height()) size.scale(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void PictureBox::paintEvent(QPaintEvent*)
{
    if (picture_.isNull()) return;
    QPainter painter(this);
    // Smoothing matters because the picture is drawn scaled whenever it is larger than the box.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(pictureRect(), picture_);
}

namespace {

// A screen reader would take a plain label for static text: announce a link that can be pressed.
class LinkLabelAccessible : public QAccessibleWidget {
public:
    explicit LinkLabelAccessible(LinkLabel* link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        // A screen reader reads the label's text as the link's name.
        if (t == QAccessible::Name) return static_cast<const LinkLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override
    {
        if (action != pressAction()) return;
        // The press may open a modal dialog: run it from the event loop, not inside the
        // assistive technology's call.
        QPointer<LinkLabel> link = static_cast<LinkLabel*>(widget());
        // The QPointer makes the deferred call do nothing if the link is destroyed first. A link
        // disabled in the meantime is not pressed either.
        QTimer::singleShot(0, link, [link] {
            if (link && link->isEnabled()) link->press();
        });
    }
};

QAccessibleInterface* linkLabelAccessible(const QString& className, QObject* object)
{
    // Only an object whose exact class is LinkLabel is matched. For any other, nullptr leaves the
    // choice to Qt's other factories.
    if (className == QLatin1String(LinkLabel::staticMetaObject.className()))
        if (auto* link = qobject_cast<LinkLabel*>(object)) return new LinkLabelAccessible(link);
    return nullptr;
}

}  // namespace

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    // The static's initializer runs once per process, installing the factory when the first
    // LinkLabel is built.
    static const bool factoryInstalled = (QAccessible::installFactory(linkLabelAccessible), true);
    Q_UNUSED(factoryInstalled);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    paintColour();
}

void LinkLabel::setColours(const QColor& normal, const QColor& visited, const QColor& hover)
{
    normal_ = normal;
    visited_colour_ = visited;
    hover_ = hover;
    paintColour();
}

void LinkLabel::press()
{
    // Mouse, keyboard and the accessible action all end here, so each marks the link visited and
    // emits the same signal.
    visited_ = true;
    paintColour();
    emit leftButtonDown();
}

void LinkLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    press();
}

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Any other key keeps QLabel's handling.
    if (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter) {
        QLabel::keyPressEvent(event);
        return;
    }
    press();
}

void LinkLabel::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    paintColour();
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event)
{
    hovered_ = false;
    paintColour();
    QLabel::leaveEvent(event);
}

void LinkLabel::paintColour()
{
    QPalette p = palette();
    // Hover wins over visited, and visited wins over normal, so a hovered link shows the hover
    // colour even after it was followed.
    p.setColor(QPalette::WindowText, hovered_ ? hover_ : (visited_ ? visited_colour_ : normal_));
    setPalette(p);
}

void makeTransparentLabel(QLabel* label, const QColor& colour, const QFont& font)
{
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(false);
    label->setAttribute(Qt::WA_TranslucentBackground);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    label->setFont(font);
}

QFont kaitiFont(int pixels)
{
    QFont f(QStringLiteral("楷体"));
    f.setPixelSize(pixels);
    return f;
}

}  // namespace shell
