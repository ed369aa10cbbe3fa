// SPDX-License-Identifier: GPL-3.0-or-later
// A Qt plugin that a test loads into the program it starts (QT_QPA_GENERIC_PLUGINS=answerboxes,
// QT_PLUGIN_PATH=<build>/testing/plugins). It answers every message box with OK, and closes each
// other window once it has been shown, writing one line per event to VORBEL_ANSWER_LOG:
// "box <text>" and "window <title>". The program itself carries no test hook.
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QGenericPlugin>
#include <QMessageBox>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

namespace {

class Answerer : public QObject {
public:
    Answerer()
    {
        connect(&timer_, &QTimer::timeout, this, &Answerer::poll);
        timer_.start(20);
    }

private:
    void log(const QString& line)
    {
        QFile f(QString::fromLocal8Bit(qgetenv("VORBEL_ANSWER_LOG")));
        if (f.open(QIODevice::Append))
            f.write(line.toUtf8() + '\n');
    }

    void poll()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible())
                continue;
            if (auto* box = qobject_cast<QMessageBox*>(w)) {
                log(QStringLiteral("box ") + box->text());
                QAbstractButton* ok = box->findChild<QAbstractButton*>(QStringLiteral("ok"));
                if (ok == nullptr && !box->buttons().isEmpty())
                    ok = box->buttons().first();
                if (ok)
                    ok->click();
                return;
            }
            if (w->isWindow() && !(w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)) {
                log(QStringLiteral("window ") + w->windowTitle());
                w->close();
                return;
            }
        }
    }

    QTimer timer_;
};

}  // namespace

class AnswerBoxesPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "answer_boxes.json")
public:
    QObject* create(const QString&, const QString&) override { return new Answerer; }
};

#include "answer_boxes.moc"
