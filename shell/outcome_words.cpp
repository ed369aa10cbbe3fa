// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/outcome_words.h"

#include "shell/store_problem.h"

namespace shell {

namespace {

// Only an action whose window announces success has a word here; the rest get an empty text,
// meaning nothing is shown.
QString doneText(Action action)
{
    switch (action) {
    case Action::NewUser:
        return QStringLiteral("成功创建用户");
    case Action::ResetPassword:
    case Action::ChangeEntry:
        return QStringLiteral("更改成功");
    case Action::DeleteAllEntries:
        return QStringLiteral("全部删除成功");
    case Action::ChangePassword:
        return QStringLiteral("密码更改成功");
    case Action::SignIn:
    case Action::CheckPassword:
    case Action::DeleteUser:
    case Action::AddEntry:
    case Action::DeleteEntry:
        return {};
    }
    // Every enumerator returns inside the switch, so this is reached only by a value outside the
    // enum.
    return {};
}

// An outcome the action has no words of its own for.
QString failedText(Action action, const QString& storePath)
{
    // The per-action fallback that outcomeText uses for any outcome that action has no text of its
    // own for.
    switch (action) {
    case Action::SignIn:
        // A sign-in only fails on the user's input or on the store: anything else is a store the
        // lookup could not read.
        return storeUnreadableText(storePath);
    case Action::NewUser:
        return QStringLiteral("创建用户失败，数据未能保存，请重试");
    case Action::CheckPassword:
        return QStringLiteral("口令输入错误，请重新输入");
    case Action::DeleteUser:
        return QStringLiteral("删除失败，用户未被删除，请重试");
    case Action::ResetPassword:
        return QStringLiteral("更改失败，口令未被更改，请重试");
    case Action::AddEntry:
        return QStringLiteral("添加失败，内容没有保存");
    case Action::ChangeEntry:
        return QStringLiteral("更改失败，内容没有保存");
    case Action::DeleteEntry:
        return QStringLiteral("删除失败");
    case Action::DeleteAllEntries:
        return QStringLiteral("全部删除失败");
    case Action::ChangePassword:
        return QStringLiteral("密码更改失败，口令没有改变");
    }
    return {};
}

}  // namespace

// Any check other than the two named cases, Ok included, gets the reserved-word text.
QString unusableNameText(store::NameCheck check)
{
    if (check == store::NameCheck::NotIdentifier)
        return QStringLiteral("用户名只能由汉字、字母、数字和下划线组成，且不能以数字开头，请重新输入");
    if (check == store::NameCheck::Invisible)
        return QStringLiteral("用户名中至少要有一个看得见的字符，请重新输入");
    return QStringLiteral("此用户名为系统保留字，请重新输入");
}

QString outcomeText(accounts::Outcome outcome, Action action, const QString& storePath, store::NameCheck reason)
{
    using accounts::Outcome;
    const bool signingIn = action == Action::SignIn;
    // Only changing or deleting an entry can meet an entry that changed meanwhile.
    const bool entryAction = action == Action::ChangeEntry || action == Action::DeleteEntry;
    // Most outcomes have their own words for only a few actions; every other action gets that
    // action's failedText line. For example, WrongPassword on SignIn gets its own line, while on
    // DeleteUser it gets the delete-failed line.
    switch (outcome) {
    case Outcome::Done:
        return doneText(action);
    case Outcome::WrongPassword:
        return signingIn ? QStringLiteral("您输入的口令错误！") : failedText(action, storePath);
    case Outcome::NoSuchUser:
        return signingIn ? QStringLiteral("此用户没有创建") : failedText(action, storePath);
    case Outcome::EmptyName:
        // An entry is added with a name and a content, and both empty cases ask for the content.
        if (action == Action::AddEntry)
            return QStringLiteral("请输入内容");
        return signingIn || action == Action::NewUser ? QStringLiteral("请输入用户名") : failedText(action, storePath);
    case Outcome::EmptyPassword:
        // The inner switch names every action, so the compiler can warn when a new action is left
        // without a choice here.
        switch (action) {
        case Action::SignIn:
            return QStringLiteral("请输入口令！");
        case Action::AddEntry:
            return QStringLiteral("请输入内容");
        case Action::NewUser:
        case Action::CheckPassword:
        case Action::ResetPassword:
        case Action::ChangePassword:
            return QStringLiteral("请输入口令");
        case Action::DeleteUser:
        case Action::ChangeEntry:
        case Action::DeleteEntry:
        case Action::DeleteAllEntries:
            return failedText(action, storePath);
        }
        // Reached only by an action value outside the enum.
        return failedText(action, storePath);
    case Outcome::PasswordsDiffer:
        return action == Action::NewUser || action == Action::ResetPassword || action == Action::ChangePassword
                   ? QStringLiteral("您二次口令不一致，请重新输入")
                   : failedText(action, storePath);
    case Outcome::NameTaken:
        return action == Action::NewUser ? QStringLiteral("用户名重复，请重新输入") : failedText(action, storePath);
    case Outcome::NameRefused:
        // `reason` matters only here, and only for NewUser; with the default Ok, unusableNameText
        // gives the reserved-word line.
        return action == Action::NewUser ? unusableNameText(reason) : failedText(action, storePath);
    case Outcome::NoSuchEntry:
        if (action == Action::ChangeEntry)
            return QStringLiteral("该条目已不存在，更改没有保存");
        if (action == Action::DeleteEntry)
            return QStringLiteral("该条目已不存在，没有删除任何内容");
        return failedText(action, storePath);
    case Outcome::ChangedMeanwhile:
        return entryAction ? QStringLiteral("该条目已被其他程序更改或删除，没有更改任何内容") : failedText(action, storePath);
    case Outcome::NumbersUsedUp:
        return action == Action::AddEntry ? QStringLiteral("编号已用完，无法添加") : failedText(action, storePath);
    case Outcome::SamePassword:
    case Outcome::Refused:
    case Outcome::ReadOnly:
        return failedText(action, storePath);
    case Outcome::Busy:
    case Outcome::Damaged:
    case Outcome::Unreadable:
    case Outcome::Full:
        // Store problems read the same whatever the action: accounts::storeFailure maps the
        // outcome to a store failure, which storeProblemText words alongside the store's path.
        return storeProblemText(accounts::storeFailure(outcome), storePath);
    }
    return {};
}

}  // namespace shell
