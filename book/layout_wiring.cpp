// SPDX-License-Identifier: GPL-3.0-or-later
#include "book/layout_wiring.h"

#include "book/copying.h"
#include "book/layout_timers.h"
#include "book/main_window.h"

namespace book {

LayoutTimers* attachLayoutAndCopying(MainWindow& w)
{
    LayoutControls c;
    c.window = &w;
    c.list = w.主界面_超级列表框;
    c.buttons = {w.主界面_添加按钮, w.主界面_删除按钮, w.主界面_全部删除按钮,
                 w.主界面_返回按钮, w.主界面_更改内容, w.主界面_更改口令};
    c.panels = {w.主界面_添加图片框, w.主界面_更改图片框, w.主界面_更改口令图片框1};
    // Passing the window's own timers makes LayoutTimers use them rather than create new ones.
    c.columnTimer = w.时钟1;
    c.layoutTimer = w.测定位置;
    // Its QObject parent is the window, so the window deletes it.
    auto* timers = new LayoutTimers(c);

    CopyingHooks hooks;
    hooks.shortColumnWidth = [timers] { return timers->shortColumnWidth(); };
    // Taking the sample on each read keeps it current, since the column tick only refreshes it
    // while a pop-up menu is up.
    hooks.cursorSample = [timers] {
        timers->takeCursorSample();
        return timers->cursorSample();
    };
    MainWindow* window = &w;
    hooks.changeEntry = [window] { window->openChangePanel(); };
    hooks.deleteEntry = [window] { window->deleteEntry(); };
    new EntryCopier(w.主界面_超级列表框, std::move(hooks));
    return timers;
}

}  // namespace book
