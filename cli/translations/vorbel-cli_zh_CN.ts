<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Add</name>
    <message>
        <source>Adds an entry and prints its number; a generated password is printed on the next line.</source>
        <translation>添加一个条目并输出其编号；生成的口令输出在下一行。</translation>
    </message>
    <message>
        <source>the account&apos;s user name (required)</source>
        <translation>帐号的用户名（必填）</translation>
    </message>
    <message>
        <source>a note</source>
        <translation>备注</translation>
    </message>
    <message>
        <source>An entry needs an account: --account A</source>
        <translation>条目必须有帐号：--account A</translation>
    </message>
</context>
<context>
    <name>AskedPassword</name>
    <message>
        <source>a generated password of LEN letters and digits (default %1), printed once</source>
        <translation>生成由字母和数字组成、长度为 LEN（默认 %1）的口令，只输出一次</translation>
    </message>
    <message>
        <source>A generated password has 1 to %1 characters</source>
        <translation>生成的口令长度为 1 到 %1 个字符</translation>
    </message>
    <message>
        <source>The system&apos;s random source failed; nothing changed</source>
        <translation>系统随机数源出错，没有更改任何内容</translation>
    </message>
    <message>
        <source>Password for the entry: </source>
        <translation>条目的口令：</translation>
    </message>
    <message>
        <source>Repeat the password: </source>
        <translation>再次输入口令：</translation>
    </message>
    <message>
        <source>No password given; nothing changed</source>
        <translation>没有输入口令，没有更改任何内容</translation>
    </message>
    <message>
        <source>The two passwords differ; nothing changed</source>
        <translation>您二次口令不一致，请重新输入</translation>
    </message>
    <message>
        <source>New password: </source>
        <translation>新口令：</translation>
    </message>
    <message>
        <source>Repeat the new password: </source>
        <translation>重复新口令：</translation>
    </message>
    <message>
        <source>A sign-in password takes at most %1 bytes (code page 936); nothing changed</source>
        <translation>登录口令最多 %1 个字节（代码页 936），没有更改任何内容</translation>
    </message>
</context>
<context>
    <name>BookCommand</name>
    <message>
        <source>the user whose book it is; the user&apos;s password is asked</source>
        <translation>账本所属的用户；会询问该用户的口令</translation>
    </message>
    <message>
        <source>Password for %1: </source>
        <translation>%1 的口令：</translation>
    </message>
    <message>
        <source>No password given for %1</source>
        <translation>没有输入 %1 的口令</translation>
    </message>
    <message>
        <source>The user name must not be empty</source>
        <translation>请输入用户名</translation>
    </message>
</context>
<context>
    <name>Clip</name>
    <message>
        <source>Puts a field of one entry on the clipboard and, after SECONDS, empties the clipboard if it still holds it; waits meanwhile.</source>
        <translation>把条目的一项复制到剪贴板，SECONDS 秒后若剪贴板仍是该内容则清空；期间在前台等待。</translation>
    </message>
    <message>
        <source>the entry&apos;s number, or the account or note of exactly one entry</source>
        <translation>条目的编号，或恰好一个条目的帐号或备注</translation>
    </message>
    <message>
        <source>how long the text stays (default 10; 0 keeps it until something else is copied)</source>
        <translation>内容保留的秒数（默认 10；0 表示保留到复制了别的内容为止）</translation>
    </message>
    <message>
        <source>account, password (default) or note</source>
        <translation>account（帐号）、password（口令，默认）或 note（备注）</translation>
    </message>
    <message>
        <source>SECONDS is a whole number from 0 to %1</source>
        <translation>SECONDS 须为 0 到 %1 之间的整数</translation>
    </message>
    <message>
        <source>--field is account, password or note</source>
        <translation>--field 只能是 account、password 或 note</translation>
    </message>
    <message>
        <source>No desktop to hold the clipboard (no display)</source>
        <translation>没有可用的桌面来保存剪贴板（没有显示器）</translation>
    </message>
    <message>
        <source>Cannot start %1 to hold the clipboard</source>
        <translation>无法启动 %1 来保存剪贴板</translation>
    </message>
</context>
<context>
    <name>Command</name>
    <message>
        <source>[options]</source>
        <translation>[选项]</translation>
    </message>
    <message>
        <source>Usage: %1</source>
        <translation>用法：%1</translation>
    </message>
    <message>
        <source>Arguments:</source>
        <translation>参数：</translation>
    </message>
    <message>
        <source>Options:</source>
        <translation>选项：</translation>
    </message>
    <message>
        <source>the store file (default: the windows&apos; store)</source>
        <translation>数据库文件（默认：窗口程序使用的数据库）</translation>
    </message>
    <message>
        <source>this help</source>
        <translation>显示此帮助</translation>
    </message>
    <message>
        <source>%1; see “vorbel-cli %2 --help”</source>
        <translation>%1；请参阅“vorbel-cli %2 --help”</translation>
    </message>
    <message>
        <source>Missing %1; see “vorbel-cli %2 --help”</source>
        <translation>缺少 %1；请参阅“vorbel-cli %2 --help”</translation>
    </message>
    <message>
        <source>Unexpected argument “%1”; see “vorbel-cli %2 --help”</source>
        <translation>多余的参数“%1”；请参阅“vorbel-cli %2 --help”</translation>
    </message>
</context>
<context>
    <name>Edit</name>
    <message>
        <source>Changes what is named of one entry and keeps the rest; a generated password is printed.</source>
        <translation>更改条目中指定的内容，其余保持不变；生成的口令会被输出。</translation>
    </message>
    <message>
        <source>the entry&apos;s number, or the account or note of exactly one entry</source>
        <translation>条目的编号，或恰好一个条目的帐号或备注</translation>
    </message>
    <message>
        <source>the new account</source>
        <translation>新的帐号</translation>
    </message>
    <message>
        <source>the new note</source>
        <translation>新的备注</translation>
    </message>
    <message>
        <source>ask for the new password (twice)</source>
        <translation>询问新口令（输入两次）</translation>
    </message>
    <message>
        <source>Nothing to change: name --account, --note, --password or --generate</source>
        <translation>没有要更改的内容：请指定 --account、--note、--password 或 --generate</translation>
    </message>
    <message>
        <source>--password and --generate exclude each other</source>
        <translation>--password 与 --generate 不能同时使用</translation>
    </message>
    <message>
        <source>The account must not be empty</source>
        <translation>帐号不能为空</translation>
    </message>
</context>
<context>
    <name>EntryWords</name>
    <message>
        <source>No entry %1</source>
        <translation>该条目不存在：%1</translation>
    </message>
    <message numerus="yes">
        <source>“%1” names %n entries; nothing changed. Name one by its number:</source>
        <translation>
            <numerusform>“%1”对应 %n 个条目，没有更改任何内容。请用编号指定其中一个：</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Generate</name>
    <message>
        <source>Prints a password from the kernel&apos;s random source; letters and digits when no class is named.</source>
        <translation>用内核随机数源生成并输出一个口令；未指定字符类别时使用字母和数字。</translation>
    </message>
    <message>
        <source>its length (default %1)</source>
        <translation>口令长度（默认 %1）</translation>
    </message>
    <message>
        <source>lower-case letters</source>
        <translation>小写字母</translation>
    </message>
    <message>
        <source>upper-case letters</source>
        <translation>大写字母</translation>
    </message>
    <message>
        <source>digits</source>
        <translation>数字</translation>
    </message>
    <message>
        <source>punctuation and symbols</source>
        <translation>标点和符号</translation>
    </message>
    <message>
        <source>leave out 0 O 1 l I |</source>
        <translation>不使用 0 O 1 l I |</translation>
    </message>
    <message>
        <source>at least one character of every class named</source>
        <translation>每个指定的类别至少一个字符</translation>
    </message>
    <message>
        <source>The length is a whole number from 1 to %1</source>
        <translation>长度须为 1 到 %1 之间的整数</translation>
    </message>
    <message>
        <source>--every-group needs at least one character per class: the length is too short</source>
        <translation>--every-group 要求每个类别至少一个字符：长度太短</translation>
    </message>
    <message>
        <source>The system&apos;s random source failed</source>
        <translation>系统随机数源出错</translation>
    </message>
</context>
<context>
    <name>Ls</name>
    <message>
        <source>Lists the user&apos;s entries in the store&apos;s order: number, account and note, tab-separated.</source>
        <translation>按数据库中的顺序列出用户的条目：编号、帐号和备注，以制表符分隔。</translation>
    </message>
    <message>
        <source>an array of objects with the keys id, account and note</source>
        <translation>输出对象数组，键为 id、account 和 note</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>Usage: vorbel-cli [--store FILE] COMMAND [ARGUMENTS]</source>
        <translation>用法：vorbel-cli [--store 文件] 命令 [参数]</translation>
    </message>
    <message>
        <source>The password book of Vorbel from a terminal. Passwords are read from the terminal without echo, or one line each from standard input.</source>
        <translation>在终端中使用 Vorbel 账号管家。口令从终端读取且不回显，或从标准输入每行读取一个。</translation>
    </message>
    <message>
        <source>Commands:</source>
        <translation>命令：</translation>
    </message>
    <message>
        <source>“vorbel-cli COMMAND --help” describes a command.</source>
        <translation>“vorbel-cli 命令 --help”显示命令的说明。</translation>
    </message>
    <message>
        <source>Unknown command “%1”; see “vorbel-cli --help”</source>
        <translation>未知的命令“%1”；请参阅“vorbel-cli --help”</translation>
    </message>
    <message>
        <source>No command given; see “vorbel-cli --help”</source>
        <translation>没有指定命令；请参阅“vorbel-cli --help”</translation>
    </message>
    <message>
        <source>--store needs a FILE</source>
        <translation>--store 需要一个文件名</translation>
    </message>
    <message>
        <source>The store holds a value of a kind its tables never hold; nothing changed</source>
        <translation>数据库中有类型不符的数据，没有更改任何内容</translation>
    </message>
</context>
<context>
    <name>Passwd</name>
    <message>
        <source>Changes the user&apos;s sign-in password: the current one first, then the new one twice.</source>
        <translation>更改用户的登录口令：先输入当前口令，再输入两次新口令。</translation>
    </message>
</context>
<context>
    <name>Rm</name>
    <message>
        <source>Deletes one entry after asking, or at once with --yes.</source>
        <translation>确认后删除一个条目；使用 --yes 时直接删除。</translation>
    </message>
    <message>
        <source>the entry&apos;s number, or the account or note of exactly one entry</source>
        <translation>条目的编号，或恰好一个条目的帐号或备注</translation>
    </message>
    <message>
        <source>delete without asking</source>
        <translation>不经确认直接删除</translation>
    </message>
    <message>
        <source>Delete entry %1 (%2)? [y/N] </source>
        <translation>你确定删除条目 %1（%2）？[y/N] </translation>
    </message>
    <message>
        <source>y</source>
        <translation>是</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Entry %1 not deleted</source>
        <translation>条目 %1 没有删除</translation>
    </message>
</context>
<context>
    <name>Search</name>
    <message>
        <source>Lists the entries whose account or note contains TEXT, ignoring letter case, as ls does.</source>
        <translation>列出帐号或备注中包含 TEXT 的条目（不区分大小写），格式与 ls 相同。</translation>
    </message>
    <message>
        <source>the text to look for</source>
        <translation>要查找的内容</translation>
    </message>
    <message>
        <source>an array of objects with the keys id, account and note</source>
        <translation>输出对象数组，键为 id、account 和 note</translation>
    </message>
</context>
<context>
    <name>Show</name>
    <message>
        <source>Shows one entry: number, account and note, tab-separated; the password as a fourth field only with --show-password.</source>
        <translation>显示一个条目：编号、帐号和备注，以制表符分隔；仅在使用 --show-password 时以第四项显示口令。</translation>
    </message>
    <message>
        <source>the entry&apos;s number, or the account or note of exactly one entry</source>
        <translation>条目的编号，或恰好一个条目的帐号或备注</translation>
    </message>
    <message>
        <source>print the password too</source>
        <translation>同时输出口令</translation>
    </message>
    <message>
        <source>an object with the keys id, account, note (and password)</source>
        <translation>输出对象，键为 id、account、note（以及 password）</translation>
    </message>
</context>
<context>
    <name>StoreCommand</name>
    <message>
        <source>No folder for the store: the home folder is unknown; name one with --store FILE</source>
        <translation>无法确定数据库所在的文件夹：主文件夹未知；请用 --store 文件 指定</translation>
    </message>
</context>
<context>
    <name>Useradd</name>
    <message>
        <source>Creates a user with an empty book, as the new-user window does; the password is asked twice.</source>
        <translation>创建用户及其空账本，与新建用户窗口相同；口令需输入两次。</translation>
    </message>
    <message>
        <source>the new user&apos;s name</source>
        <translation>新用户的用户名</translation>
    </message>
    <message>
        <source>The user name must not be empty</source>
        <translation>请输入用户名</translation>
    </message>
    <message>
        <source>A user name takes at most %1 bytes (code page 936)</source>
        <translation>用户名最多 %1 个字节（代码页 936）</translation>
    </message>
</context>
<context>
    <name>Users</name>
    <message>
        <source>Lists the user names, one a line, in the administration window&apos;s order.</source>
        <translation>按用户管理窗口中的顺序列出用户名，每行一个。</translation>
    </message>
</context>
<context>
    <name>Words</name>
    <message>
        <source>Wrong password for %1</source>
        <translation>您输入的口令错误！（%1）</translation>
    </message>
    <message>
        <source>No user named %1</source>
        <translation>此用户没有创建：%1</translation>
    </message>
    <message>
        <source>No entry %1</source>
        <translation>该条目不存在：%1</translation>
    </message>
    <message>
        <source>Entry %1 was changed or deleted by another program; nothing changed</source>
        <translation>该条目已被其他程序更改或删除，没有更改任何内容：%1</translation>
    </message>
    <message>
        <source>The account must not be empty</source>
        <translation>帐号不能为空</translation>
    </message>
    <message>
        <source>The password must not be empty</source>
        <translation>请输入口令</translation>
    </message>
    <message>
        <source>The two passwords differ</source>
        <translation>您二次口令不一致，请重新输入</translation>
    </message>
    <message>
        <source>A user named %1 exists already</source>
        <translation>用户名重复，请重新输入：%1</translation>
    </message>
    <message>
        <source>The name %1 cannot be a user name</source>
        <translation>此用户名不能使用：%1</translation>
    </message>
    <message>
        <source>Entry numbers are used up; nothing added</source>
        <translation>编号已用完，无法添加</translation>
    </message>
    <message>
        <source>The store refused the change: %1</source>
        <translation>数据库拒绝了此操作，内容没有保存：%1</translation>
    </message>
    <message>
        <source>The store can only be read; changes cannot be saved: %1</source>
        <translation>数据库文件只能读取，更改将无法保存：%1</translation>
    </message>
    <message>
        <source>The store is in use by another program; try again later</source>
        <translation>数据库正被其他程序使用，请稍后再试</translation>
    </message>
    <message>
        <source>The store is damaged: %1; replace it with a backed-up copy</source>
        <translation>数据库文件已损坏：%1，请用备份的副本替换此文件。</translation>
    </message>
    <message>
        <source>Cannot read the store: %1</source>
        <translation>无法读取数据库文件：%1</translation>
    </message>
    <message>
        <source>A user name takes letters, digits and underscores only, and does not begin with a digit</source>
        <translation>用户名只能由汉字、字母、数字和下划线组成，且不能以数字开头，请重新输入</translation>
    </message>
    <message>
        <source>That user name is reserved by the system</source>
        <translation>此用户名为系统保留字，请重新输入</translation>
    </message>
    <message>
        <source>No store at %1</source>
        <translation>无法打开数据库文件：%1，请确认文件存在</translation>
    </message>
</context>
</TS>
