// SPDX-License-Identifier: GPL-3.0-or-later
// Small controls the windows share: a picture box, a link label, transparent labels.
#pragma once

#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

class QFont;

namespace shell {

// Draws its picture centred, scaled down with the aspect ratio kept so it fits; never enlarged.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);
    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return picture_; }
    // Where the picture lands inside the box.
    QRect pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
};

// A text link without an address of its own: it reports the left button going down and shows
// its normal, hover and visited colours. Keyboard users reach it with Tab and follow it with
// Space or Enter, screen readers with their press action; each reports the same.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(const QString& text, QWidget* parent = nullptr);
    void setColours(const QColor& normal, const QColor& visited, const QColor& hover);
    bool visited() const { return visited_; }
    // Followed as by the left button.
    void press();

signals:
    void leftButtonDown();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void paintColour();
    QColor normal_{0, 0, 255};
    QColor visited_colour_{128, 0, 0};
    QColor hover_{51, 153, 255};
    bool visited_ = false;
    bool hovered_ = false;
};

// A label drawing its text centred both ways over whatever lies behind it.
void makeTransparentLabel(QLabel* label, const QColor& colour, const QFont& font);

// 楷体, `pixels` high, as the windows' labels ask for it.
QFont kaitiFont(int pixels);

}  // namespace shell
