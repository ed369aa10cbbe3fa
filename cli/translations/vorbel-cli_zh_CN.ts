<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Add</name>
    <message>
        <location filename="../commands/add.cpp" line="16"/>
        <source>Adds an entry and prints its number; a generated password is printed on the next line.</source>
        <translation>添加一个条目并输出其编号；生成的口令输出在下一行。</translation>
    </message>
    <message>
        <location filename="../commands/add.cpp" line="18"/>
        <source>the account&apos;s user name (required)</source>
        <translation>帐号的用户名（必填）</translation>
    </message>
    <message>
        <location filename="../commands/add.cpp" line="19"/>
        <source>a note</source>
        <translation>备注</translation>
    </message>
    <message>
        <location filename="../commands/add.cpp" line="29"/>
        <source>An entry needs an account: --account A</source>
        <translation>条目必须有帐号：--account A</translation>
    </message>
</context>
<context>
    <name>AskedPassword</name>
    <message>
        <location filename="../asked_password.cpp" line="13"/>
        <source>a generated password of LEN letters and digits (default %1), printed once</source>
        <translation>生成由字母和数字组成、长度为 LEN（默认 %1）的口令，只输出一次</translation>
    </message>
    <message>
        <location filename="../asked_password.cpp" line="30"/>
        <source>A generated password has 1 to %1 characters</source>
        <translation>生成的口令长度为 1 到 %1 个字符</translation>
    </message>
    <message>
        <location filename="../asked_password.cpp" line="34"/>
        <source>The system&apos;s random source failed; nothing changed</source>
        <translation>系统随机数源出错，没有更改任何内容</translation>
    </message>
    <message>
        <location filename="../asked_password.cpp" line="40"/>
        <source>Password for the entry: </source>
        <translation>条目的口令：</translation>
    </message>
    <message>
        <location filename="../asked_password.cpp" line="41"/>
        <source>Repeat the password: </source>
        <translation>再次输入口令：</translation>
    </message>
    <message>
        <location filename="../asked_password.cpp" line="43"/>
        <location filename="../asked_password.cpp" line="59"/>
        <source>No password given; nothing changed</source>
        <translation>没有输入口令，没有更改任何内容</translation>
    </message>
    <message>
        <location filename="../asked_password.cpp" line="47"/>
        <source>The two passwords differ; nothing changed</source>
        <translation>您二次口令不一致，请重新输入</translation>
    </message>
    <message>
        <location filename="../asked_password.cpp" line="56"/>
        <source>New password: </source>
        <translation>新口令：</translation>
    </message>
    <message>
        <location filename="../asked_password.cpp" line="57"/>
        <source>Repeat the new password: </source>
        <translation>重复新口令：</translation>
    </message>
    <message>
        <location filename="../asked_password.cpp" line="70"/>
        <source>A sign-in password takes at most %1 bytes, a Chinese character counting as two; nothing changed</source>
        <translation>登录口令最多 %1 个字节，一个汉字算两个字节；没有更改任何内容</translation>
    </message>
</context>
<context>
    <name>Backup</name>
    <message>
        <location filename="../commands/backup.cpp" line="34"/>
        <source>Copies the whole store, checked, to FILE or to a dated copy in the backups folder.</source>
        <translation>检查整个数据库后，把它复制到 FILE，或复制到 backups 文件夹中以日期命名的副本。</translation>
    </message>
    <message>
        <location filename="../commands/backup.cpp" line="37"/>
        <source>where the copy goes; an existing file is not overwritten (default: backups/management-YYYY-MM-DD.mdb beside the store, replacing today&apos;s copy)</source>
        <translation>副本的位置；已存在的文件不会被覆盖（默认：数据库旁的 backups/management-YYYY-MM-DD.mdb，替换当天的副本）</translation>
    </message>
    <message>
        <location filename="../commands/backup.cpp" line="41"/>
        <source>instead of copying, removes USER&apos;s entries, sign-in password and key from every copy in the backups folder, leaving no freed page that holds them; other users&apos; books stay as they are</source>
        <translation>不复制，而是从 backups 文件夹的每个副本中删除 USER 的条目、登录口令和密钥，不留下保存它们的空闲页；其他用户的口令本保持原样</translation>
    </message>
    <message>
        <location filename="../commands/backup.cpp" line="57"/>
        <source>%1: %2 removed</source>
        <translation>%1：已删除 %2</translation>
    </message>
    <message>
        <location filename="../commands/backup.cpp" line="63"/>
        <source>No copy in %1 holds %2</source>
        <translation>%1 中没有副本含有 %2</translation>
    </message>
    <message>
        <location filename="../commands/backup.cpp" line="71"/>
        <source>Cannot make the backups folder %1: %2</source>
        <translation>无法建立备份文件夹 %1：%2</translation>
    </message>
</context>
<context>
    <name>BookCommand</name>
    <message>
        <location filename="../command.cpp" line="170"/>
        <source>the user whose book it is; the user&apos;s password is asked</source>
        <translation>账本所属的用户；会询问该用户的口令</translation>
    </message>
    <message>
        <location filename="../command.cpp" line="182"/>
        <location filename="../commands/protection_change.h" line="35"/>
        <source>Password for %1: </source>
        <translation>%1 的口令：</translation>
    </message>
    <message>
        <location filename="../command.cpp" line="184"/>
        <location filename="../commands/protection_change.h" line="37"/>
        <source>No password given for %1</source>
        <translation>没有输入 %1 的口令</translation>
    </message>
    <message>
        <location filename="../command.cpp" line="192"/>
        <source>The user name must not be empty</source>
        <translation>请输入用户名</translation>
    </message>
</context>
<context>
    <name>Check</name>
    <message>
        <location filename="../commands/check.cpp" line="33"/>
        <source>Checks the whole store and every user&apos;s entries; exit status 3 when not sound. A protected book is opened only with --user: its password is asked and every sealed text opened.</source>
        <translation>检查整个数据库和每个用户的条目；不完好时退出状态为 3。受保护的口令本只在使用 --user 时打开：询问其口令并打开每个加密文本。</translation>
    </message>
    <message>
        <location filename="../commands/check.cpp" line="36"/>
        <source>opens NAME&apos;s protected book and every sealed text in it</source>
        <translation>打开 NAME 受保护的口令本及其中每个加密文本</translation>
    </message>
    <message>
        <location filename="../commands/check.cpp" line="48"/>
        <source>No folder for the store: the home folder is unknown; name one with --store FILE</source>
        <translation>无法确定数据库所在的文件夹：主文件夹未知；请用 --store 文件 指定</translation>
    </message>
    <message>
        <location filename="../commands/check.cpp" line="79"/>
        <source>Cannot open %1: %2</source>
        <translation>无法打开 %1：%2</translation>
    </message>
    <message>
        <location filename="../commands/check.cpp" line="84"/>
        <source>The user directory cannot be read: %1</source>
        <translation>无法读取用户目录：%1</translation>
    </message>
    <message>
        <location filename="../commands/check.cpp" line="92"/>
        <source>No user named %1</source>
        <translation>此用户没有创建：%1</translation>
    </message>
    <message>
        <location filename="../commands/check.cpp" line="100"/>
        <source>user %1: no entry table</source>
        <translation>用户 %1：没有条目表</translation>
    </message>
    <message>
        <location filename="../commands/check.cpp" line="106"/>
        <source>user %1: the protected book is damaged: its keys were changed outside the program</source>
        <translation>用户 %1：受保护的口令本已损坏：其密钥在程序之外被改动</translation>
    </message>
    <message>
        <location filename="../commands/check.cpp" line="114"/>
        <source>Password for %1: </source>
        <translation>%1 的口令：</translation>
    </message>
    <message>
        <location filename="../commands/check.cpp" line="116"/>
        <source>No password given for %1</source>
        <translation>没有输入 %1 的口令</translation>
    </message>
    <message>
        <location filename="../commands/check.cpp" line="121"/>
        <source>Wrong password for %1</source>
        <translation>您输入的口令错误！（%1）</translation>
    </message>
    <message>
        <location filename="../commands/check.cpp" line="127"/>
        <source>user %1: the protected book is damaged: a key or a sealed text does not open</source>
        <translation>用户 %1：受保护的口令本已损坏：密钥或加密文本无法打开</translation>
    </message>
    <message>
        <location filename="../commands/check.cpp" line="135"/>
        <source>user %1: entries cannot be read: %2</source>
        <translation>用户 %1：无法读取条目：%2</translation>
    </message>
    <message>
        <location filename="../commands/check.cpp" line="143"/>
        <source>protected books not opened (check --user NAME opens one): %1</source>
        <translation>未打开的受保护口令本（check --user NAME 可打开）：%1</translation>
    </message>
    <message>
        <location filename="../commands/check.cpp" line="148"/>
        <source>%1: sound; %2 users, %3 entries</source>
        <translation>%1：完好；%2 个用户，%3 个条目</translation>
    </message>
    <message>
        <location filename="../commands/check.cpp" line="151"/>
        <source>%1: sound as far as read, without the protected books not opened; %2 users, %3 entries</source>
        <translation>%1：已读取的部分完好，未打开的受保护口令本除外；%2 个用户，%3 个条目</translation>
    </message>
</context>
<context>
    <name>Clip</name>
    <message>
        <location filename="../commands/clip.cpp" line="38"/>
        <source>Puts a field of one entry on the clipboard and, after SECONDS, empties the clipboard if it still holds it; waits meanwhile.</source>
        <translation>把条目的一项复制到剪贴板，SECONDS 秒后若剪贴板仍是该内容则清空；期间在前台等待。</translation>
    </message>
    <message>
        <location filename="../commands/clip.cpp" line="40"/>
        <source>the entry&apos;s number, or the account or note of exactly one entry</source>
        <translation>条目的编号，或恰好一个条目的帐号或备注</translation>
    </message>
    <message>
        <location filename="../commands/clip.cpp" line="41"/>
        <source>how long the text stays (default 10; 0 keeps it until something else is copied)</source>
        <translation>内容保留的秒数（默认 10；0 表示保留到复制了别的内容为止）</translation>
    </message>
    <message>
        <location filename="../commands/clip.cpp" line="42"/>
        <source>account, password (default) or note</source>
        <translation>account（帐号）、password（口令，默认）或 note（备注）</translation>
    </message>
    <message>
        <location filename="../commands/clip.cpp" line="55"/>
        <source>SECONDS is a whole number from 0 to %1</source>
        <translation>SECONDS 须为 0 到 %1 之间的整数</translation>
    </message>
    <message>
        <location filename="../commands/clip.cpp" line="59"/>
        <source>--field is account, password or note</source>
        <translation>--field 只能是 account、password 或 note</translation>
    </message>
    <message>
        <location filename="../commands/clip.cpp" line="62"/>
        <source>No desktop to hold the clipboard (no display)</source>
        <translation>没有可用的桌面来保存剪贴板（没有显示器）</translation>
    </message>
    <message>
        <location filename="../commands/clip.cpp" line="68"/>
        <source>No desktop to hold the clipboard (the platform %1 has none)</source>
        <translation>没有可用的桌面来保存剪贴板（平台 %1 没有剪贴板）</translation>
    </message>
    <message>
        <location filename="../commands/clip.cpp" line="97"/>
        <source>No desktop answers to hold the clipboard (the display is not there)</source>
        <translation>没有可用的桌面来保存剪贴板（显示器不存在）</translation>
    </message>
    <message>
        <location filename="../commands/clip.cpp" line="98"/>
        <source>The clipboard is emptied in %1 s</source>
        <translation>剪贴板将在 %1 秒后清空</translation>
    </message>
    <message>
        <location filename="../commands/clip.cpp" line="102"/>
        <source>Cannot start %1 to hold the clipboard</source>
        <translation>无法启动 %1 来保存剪贴板</translation>
    </message>
</context>
<context>
    <name>Command</name>
    <message>
        <location filename="../command.cpp" line="52"/>
        <source>[options]</source>
        <translation>[选项]</translation>
    </message>
    <message>
        <location filename="../command.cpp" line="53"/>
        <source>Usage: %1</source>
        <translation>用法：%1</translation>
    </message>
    <message>
        <location filename="../command.cpp" line="58"/>
        <source>Arguments:</source>
        <translation>参数：</translation>
    </message>
    <message>
        <location filename="../command.cpp" line="61"/>
        <source>Options:</source>
        <translation>选项：</translation>
    </message>
    <message>
        <location filename="../command.cpp" line="71"/>
        <source>the store file (default: the windows&apos; store)</source>
        <translation>数据库文件（默认：窗口程序使用的数据库）</translation>
    </message>
    <message>
        <location filename="../command.cpp" line="72"/>
        <source>this help</source>
        <translation>显示此帮助</translation>
    </message>
    <message>
        <location filename="../command.cpp" line="110"/>
        <source>%1; see “vorbel-cli %2 --help”</source>
        <translation>%1；请参阅“vorbel-cli %2 --help”</translation>
    </message>
    <message>
        <location filename="../command.cpp" line="122"/>
        <source>Missing %1; see “vorbel-cli %2 --help”</source>
        <translation>缺少 %1；请参阅“vorbel-cli %2 --help”</translation>
    </message>
    <message>
        <location filename="../command.cpp" line="124"/>
        <source>Unexpected argument “%1”; see “vorbel-cli %2 --help”</source>
        <translation>多余的参数“%1”；请参阅“vorbel-cli %2 --help”</translation>
    </message>
</context>
<context>
    <name>Edit</name>
    <message>
        <location filename="../commands/edit.cpp" line="17"/>
        <source>Changes what is named of one entry and keeps the rest; a generated password is printed.</source>
        <translation>更改条目中指定的内容，其余保持不变；生成的口令会被输出。</translation>
    </message>
    <message>
        <location filename="../commands/edit.cpp" line="19"/>
        <source>the entry&apos;s number, or the account or note of exactly one entry</source>
        <translation>条目的编号，或恰好一个条目的帐号或备注</translation>
    </message>
    <message>
        <location filename="../commands/edit.cpp" line="20"/>
        <source>the new account</source>
        <translation>新的帐号</translation>
    </message>
    <message>
        <location filename="../commands/edit.cpp" line="21"/>
        <source>the new note</source>
        <translation>新的备注</translation>
    </message>
    <message>
        <location filename="../commands/edit.cpp" line="22"/>
        <source>ask for the new password (twice)</source>
        <translation>询问新口令（输入两次）</translation>
    </message>
    <message>
        <location filename="../commands/edit.cpp" line="34"/>
        <source>Nothing to change: name --account, --note, --password or --generate</source>
        <translation>没有要更改的内容：请指定 --account、--note、--password 或 --generate</translation>
    </message>
    <message>
        <location filename="../commands/edit.cpp" line="35"/>
        <source>--password and --generate exclude each other</source>
        <translation>--password 与 --generate 不能同时使用</translation>
    </message>
    <message>
        <location filename="../commands/edit.cpp" line="37"/>
        <source>The account must not be empty</source>
        <translation>帐号不能为空</translation>
    </message>
</context>
<context>
    <name>EntryWords</name>
    <message>
        <location filename="../entries.cpp" line="118"/>
        <source>Entry %1 of %2&apos;s protected book is damaged: its sealed texts do not open; the other entries are as listed</source>
        <translation>%2 受保护的口令本中的条目 %1 已损坏：其加密文本无法打开；其余条目如所列</translation>
    </message>
    <message>
        <location filename="../entries.cpp" line="122"/>
        <source>Entry %1 of %2&apos;s protected book was changed outside the program (put back from an older copy, removed or doubled) and is not listed; the other entries are as listed</source>
        <translation>%2 受保护的口令本中的条目 %1 曾在本程序之外被改动（从旧副本放回、被删除或被重复），未列出；其余条目如所列</translation>
    </message>
    <message>
        <location filename="../entries.cpp" line="130"/>
        <source>No entry %1</source>
        <translation>该条目不存在：%1</translation>
    </message>
    <message numerus="yes">
        <location filename="../entries.cpp" line="134"/>
        <source>“%1” names %n entries; nothing changed. Name one by its number:</source>
        <translation>
            <numerusform>“%1”对应 %n 个条目，没有更改任何内容。请用编号指定其中一个：</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Export</name>
    <message>
        <location filename="../commands/export.cpp" line="28"/>
        <source>Writes the user&apos;s entries, in the store&apos;s order, as a file another program can read, or back into vorbel-cli import.</source>
        <translation>按数据库中的顺序把用户的条目写成其他程序可读的文件，也可用 vorbel-cli import 导回。</translation>
    </message>
    <message>
        <location filename="../commands/export.cpp" line="30"/>
        <source>csv (default), keepass-xml, bitwarden-csv or json</source>
        <translation>csv（默认）、keepass-xml、bitwarden-csv 或 json</translation>
    </message>
    <message>
        <location filename="../commands/export.cpp" line="33"/>
        <source>write to a new FILE (mode 0600) instead of standard output</source>
        <translation>写入新文件 FILE（权限 0600），而不是标准输出</translation>
    </message>
    <message>
        <location filename="../commands/export.cpp" line="35"/>
        <source>csv only: utf-8 (default, with a BOM) or gbk (GB18030, for older tools)</source>
        <translation>仅用于 csv：utf-8（默认，带 BOM）或 gbk（GB18030，供旧软件使用）</translation>
    </message>
    <message>
        <location filename="../commands/export.cpp" line="37"/>
        <source>replace FILE when it exists</source>
        <translation>FILE 已存在时替换它</translation>
    </message>
    <message>
        <location filename="../commands/export.cpp" line="47"/>
        <source>Unknown export format %1; one of csv, keepass-xml, bitwarden-csv, json</source>
        <translation>未知的导出格式 %1；可用 csv、keepass-xml、bitwarden-csv、json</translation>
    </message>
    <message>
        <location filename="../commands/export.cpp" line="50"/>
        <source>Unknown encoding %1; utf-8 or gbk</source>
        <translation>未知的编码 %1；可用 utf-8 或 gbk</translation>
    </message>
    <message>
        <location filename="../commands/export.cpp" line="52"/>
        <source>--encoding gbk is for the csv format only</source>
        <translation>--encoding gbk 只用于 csv 格式</translation>
    </message>
    <message>
        <location filename="../commands/export.cpp" line="56"/>
        <source>%1 exists; nothing written (--force replaces it)</source>
        <translation>%1 已存在，没有写入（--force 可替换它）</translation>
    </message>
    <message>
        <location filename="../commands/export.cpp" line="84"/>
        <source>Nothing written: %1</source>
        <translation>没有写入：%1</translation>
    </message>
    <message>
        <location filename="../commands/export.cpp" line="92"/>
        <source>Cannot write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
</context>
<context>
    <name>Generate</name>
    <message>
        <location filename="../commands/generate.cpp" line="14"/>
        <source>Prints a password from the kernel&apos;s random source; letters and digits when no class is named.</source>
        <translation>用内核随机数源生成并输出一个口令；未指定字符类别时使用字母和数字。</translation>
    </message>
    <message>
        <location filename="../commands/generate.cpp" line="17"/>
        <source>its length (default %1)</source>
        <translation>口令长度（默认 %1）</translation>
    </message>
    <message>
        <location filename="../commands/generate.cpp" line="18"/>
        <source>lower-case letters</source>
        <translation>小写字母</translation>
    </message>
    <message>
        <location filename="../commands/generate.cpp" line="19"/>
        <source>upper-case letters</source>
        <translation>大写字母</translation>
    </message>
    <message>
        <location filename="../commands/generate.cpp" line="20"/>
        <source>digits</source>
        <translation>数字</translation>
    </message>
    <message>
        <location filename="../commands/generate.cpp" line="21"/>
        <source>punctuation and symbols</source>
        <translation>标点和符号</translation>
    </message>
    <message>
        <location filename="../commands/generate.cpp" line="22"/>
        <source>leave out 0 O 1 l I |</source>
        <translation>不使用 0 O 1 l I |</translation>
    </message>
    <message>
        <location filename="../commands/generate.cpp" line="23"/>
        <source>at least one character of every class named</source>
        <translation>每个指定的类别至少一个字符</translation>
    </message>
    <message>
        <location filename="../commands/generate.cpp" line="47"/>
        <source>The length is a whole number from 1 to %1</source>
        <translation>长度须为 1 到 %1 之间的整数</translation>
    </message>
    <message>
        <location filename="../commands/generate.cpp" line="49"/>
        <source>--every-group needs at least one character per class: the length is too short</source>
        <translation>--every-group 要求每个类别至少一个字符：长度太短</translation>
    </message>
    <message>
        <location filename="../commands/generate.cpp" line="53"/>
        <source>The system&apos;s random source failed</source>
        <translation>系统随机数源出错</translation>
    </message>
</context>
<context>
    <name>Import</name>
    <message>
        <location filename="../commands/import.cpp" line="115"/>
        <source>the file&apos;s text encoding: utf-8, gb18030, utf-16 or latin1; told from the file when not given (a BOM, else UTF-8, else GB18030)</source>
        <translation>文件的文字编码：utf-8、gb18030、utf-16 或 latin1；不给出时由文件判断（先看 BOM，否则 UTF-8，再否则 GB18030）</translation>
    </message>
    <message>
        <location filename="../commands/import.cpp" line="140"/>
        <source>Unknown encoding %1; utf-8, gb18030, utf-16 or latin1</source>
        <translation>未知的编码 %1；可用 utf-8、gb18030、utf-16 或 latin1</translation>
    </message>
    <message>
        <location filename="../commands/import.cpp" line="230"/>
        <source>%1 was read as %2</source>
        <translation>%1 已按 %2 读取</translation>
    </message>
    <message>
        <location filename="../commands/import.cpp" line="58"/>
        <source>Adds the entries of a file from another password manager, a browser or an export, all in one go.</source>
        <translation>一次性添加其他密码管理器、浏览器或导出文件中的条目。</translation>
    </message>
    <message>
        <location filename="../commands/import.cpp" line="60"/>
        <source>the file to read; - reads standard input (after the password&apos;s line)</source>
        <translation>要读取的文件；- 表示读取标准输入（在口令那一行之后）</translation>
    </message>
    <message>
        <location filename="../commands/import.cpp" line="62"/>
        <source>the file&apos;s format: csv, keepassxc-csv, keepass-xml, bitwarden-csv, bitwarden-json, chrome-csv, firefox-csv or json; told from the file when not given</source>
        <translation>文件格式：csv、keepassxc-csv、keepass-xml、bitwarden-csv、bitwarden-json、chrome-csv、firefox-csv 或 json；不指定时根据文件内容判断</translation>
    </message>
    <message>
        <location filename="../commands/import.cpp" line="65"/>
        <source>say what would be added, and add nothing</source>
        <translation>只说明将添加哪些条目，不做添加</translation>
    </message>
    <message>
        <location filename="../commands/import.cpp" line="67"/>
        <source>take payment cards in too (the card number as the password)</source>
        <translation>也导入银行卡（卡号作为口令）</translation>
    </message>
    <message>
        <location filename="../commands/import.cpp" line="69"/>
        <source>write the summary and every item left out or taken in otherwise to FILE (mode 0600)</source>
        <translation>把汇总以及每个未导入或以其他方式导入的项目写入 FILE（权限 0600）</translation>
    </message>
    <message>
        <location filename="../commands/import.cpp" line="81"/>
        <source>Unknown format %1</source>
        <translation>未知的格式 %1</translation>
    </message>
    <message>
        <location filename="../commands/import.cpp" line="92"/>
        <source>%1 is not a file but a pipe or a device; to read it, give - and send it to standard input</source>
        <translation>%1 不是文件，而是管道或设备；要读取它，请给出 -，并把它送到标准输入</translation>
    </message>
    <message>
        <location filename="../commands/import.cpp" line="97"/>
        <location filename="../commands/import.cpp" line="113"/>
        <source>Cannot read %1: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <location filename="../commands/import.cpp" line="117"/>
        <source>%1 is larger than %2 MB, the most one import reads; nothing imported</source>
        <translation>%1 大于 %2 MB，即一次导入最多读取的大小；没有导入任何内容</translation>
    </message>
    <message>
        <location filename="../commands/import.cpp" line="124"/>
        <source>%1, line %2: %3; nothing imported</source>
        <translation>%1 第 %2 行：%3；没有导入任何条目</translation>
    </message>
    <message>
        <location filename="../commands/import.cpp" line="125"/>
        <source>%1: %2; nothing imported</source>
        <translation>%1：%2；没有导入任何条目</translation>
    </message>
    <message>
        <location filename="../commands/import.cpp" line="147"/>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <location filename="../commands/import.cpp" line="149"/>
        <source>added %1, already there %2, skipped %3</source>
        <translation>添加 %1，已存在 %2，跳过 %3</translation>
    </message>
    <message>
        <location filename="../commands/import.cpp" line="150"/>
        <source> (%1)</source>
        <translation>（%1）</translation>
    </message>
    <message>
        <location filename="../commands/import.cpp" line="150"/>
        <source>, </source>
        <translation>，</translation>
    </message>
    <message>
        <location filename="../commands/import.cpp" line="154"/>
        <source>left out: %1 (%2)</source>
        <translation>未导入：%1（%2）</translation>
    </message>
    <message>
        <location filename="../commands/import.cpp" line="154"/>
        <source>taken in: %1 (%2)</source>
        <translation>已导入：%1（%2）</translation>
    </message>
    <message>
        <location filename="../commands/import.cpp" line="159"/>
        <source>Cannot write the report %1: %2</source>
        <translation>无法写入报告 %1：%2</translation>
    </message>
</context>
<context>
    <name>Ls</name>
    <message>
        <location filename="../commands/ls.cpp" line="48"/>
        <source>Lists the user&apos;s entries in the store&apos;s order: number, account and note, tab-separated.</source>
        <translation>按数据库中的顺序列出用户的条目：编号、帐号和备注，以制表符分隔。</translation>
    </message>
    <message>
        <location filename="../commands/ls.cpp" line="50"/>
        <source>an array of objects with the keys id, account and note</source>
        <translation>输出对象数组，键为 id、account 和 note</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <location filename="../main.cpp" line="28"/>
        <source>Usage: vorbel-cli [--store FILE] COMMAND [ARGUMENTS]</source>
        <translation>用法：vorbel-cli [--store 文件] 命令 [参数]</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="29"/>
        <source>The password book of Vorbel from a terminal. Passwords are read from the terminal without echo, or one line each from standard input.</source>
        <translation>在终端中使用 Vorbel 账号管家。口令从终端读取且不回显，或从标准输入每行读取一个。</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="31"/>
        <source>Commands:</source>
        <translation>命令：</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="34"/>
        <source>“vorbel-cli COMMAND --help” describes a command.</source>
        <translation>“vorbel-cli 命令 --help”显示命令的说明。</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="37"/>
        <source>Unknown command “%1”; see “vorbel-cli --help”</source>
        <translation>未知的命令“%1”；请参阅“vorbel-cli --help”</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="38"/>
        <source>No command given; see “vorbel-cli --help”</source>
        <translation>没有指定命令；请参阅“vorbel-cli --help”</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="39"/>
        <source>--store needs a FILE</source>
        <translation>--store 需要一个文件名</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="40"/>
        <source>The store holds a value of a kind its tables never hold; nothing changed</source>
        <translation>数据库中有类型不符的数据，没有更改任何内容</translation>
    </message>
</context>
<context>
    <name>Merge</name>
    <message>
        <location filename="../commands/merge.cpp" line="23"/>
        <source>Merges another copy of the store (from another computer) into this one, for every user.</source>
        <translation>把数据文件的另一份副本（来自另一台电脑）合并到这一份中，所有用户都合并。</translation>
    </message>
    <message>
        <location filename="../commands/merge.cpp" line="25"/>
        <source>the other copy; it is only read</source>
        <translation>另一份副本；只读取，不改动</translation>
    </message>
    <message>
        <location filename="../commands/merge.cpp" line="35"/>
        <source>merge takes one FILE</source>
        <translation>merge 需要一个文件</translation>
    </message>
    <message>
        <location filename="../commands/merge.cpp" line="39"/>
        <source>%1 is not there</source>
        <translation>%1 不存在</translation>
    </message>
    <message>
        <location filename="../commands/merge.cpp" line="43"/>
        <source>%1 is the store itself; nothing to merge</source>
        <translation>%1 就是数据文件本身；没有可合并的内容</translation>
    </message>
    <message>
        <location filename="../commands/merge.cpp" line="52"/>
        <source>%1 is not a store this program opens; nothing merged: %2</source>
        <translation>%1 不是本程序能打开的数据文件；没有合并任何内容：%2</translation>
    </message>
    <message>
        <location filename="../commands/merge.cpp" line="61"/>
        <source>Nothing to merge: this store already holds everything in %1</source>
        <translation>没有需要合并的内容：%1 中的一切都已在这个数据文件中</translation>
    </message>
    <message>
        <location filename="../commands/merge.cpp" line="71"/>
        <source>Merged %1: %2 entries added, %3 changed, %4 deleted; %5 users added, %6 deleted, %7 passwords taken</source>
        <translation>已合并 %1：添加 %2 个账号，更改 %3 个，删除 %4 个；添加 %5 个用户，删除 %6 个，采用 %7 个口令</translation>
    </message>
    <message>
        <location filename="../commands/merge.cpp" line="83"/>
        <source>The protected book of %1 differs in %2 and is left as it is here; nothing is lost: that copy is kept, and its entries can be exported from it and imported here</source>
        <translation>%1 的受保护的账本在 %2 中有所不同，这里保持原样；什么也没有丢：那份副本保留着，可以从中导出账号再导入这里</translation>
    </message>
    <message>
        <location filename="../commands/merge.cpp" line="57"/>
        <source>Password for %1, whose protected book differs in %2: </source>
        <translation>%1 的受保护的账本在 %2 中有所不同，请输入 %1 的口令：</translation>
    </message>
    <message>
        <location filename="../commands/merge.cpp" line="63"/>
        <source>Wrong password for %1</source>
        <translation>您输入的口令错误！（%1）</translation>
    </message>
</context>
<context>
    <name>Passwd</name>
    <message>
        <location filename="../commands/passwd.cpp" line="15"/>
        <source>Changes the user&apos;s sign-in password: the current one first, then the new one twice.</source>
        <translation>更改用户的登录口令：先输入当前口令，再输入两次新口令。</translation>
    </message>
</context>
<context>
    <name>Protect</name>
    <message>
        <source>Protects the user&apos;s book: its entries are sealed under a key that only the user&apos;s password opens (the password is asked).</source>
        <translation type="vanished">保护用户的账本：条目用只有该用户口令才能打开的密钥加密（需输入口令）。</translation>
    </message>
    <message>
        <location filename="../commands/protect.cpp" line="23"/>
        <source>Protects the user&apos;s book: its entries are sealed under a key that only a new password opens (the current password is asked, then the new one twice).</source>
        <translation>保护该用户的口令本：其条目用只有新口令才能打开的密钥加密（先询问当前口令，再询问两次新口令）。</translation>
    </message>
    <message>
        <location filename="../commands/protect.cpp" line="26"/>
        <source>the user whose book is protected</source>
        <translation>账本受保护的用户</translation>
    </message>
    <message>
        <location filename="../commands/protect.cpp" line="33"/>
        <source>The book of %1 is protected already; nothing changed.
</source>
        <translation>%1 的账本已受保护，没有更改任何内容。
</translation>
    </message>
    <message numerus="yes">
        <location filename="../commands/protect.cpp" line="48"/>
        <source>%n backup copies still hold the book or the old password of %1 in plain text; remove them from every copy with: vorbel-cli backup --scrub %1
</source>
        <translation>
            <numerusform>%n 个备份副本仍以明文保存 %1 的口令本或旧口令；用以下命令从每个副本中删除：vorbel-cli backup --scrub %1
</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Protection</name>
    <message>
        <location filename="../commands/protection_change.h" line="24"/>
        <source>The book of %1 is protected now: its entries are sealed under a key that only %1&apos;s password opens.
</source>
        <translation>%1 的账本现已受保护：其条目用只有 %1 的口令才能打开的密钥加密。
</translation>
    </message>
    <message>
        <location filename="../commands/protection_change.h" line="27"/>
        <source>Older copies of the program cannot sign in as %1 and show only sealed texts.
</source>
        <translation>旧版本的程序不能以 %1 登陆，只会显示加密后的文字。
</translation>
    </message>
    <message>
        <location filename="../commands/protection_change.h" line="28"/>
        <source>A forgotten password cannot be recovered: the entries are lost with it.
</source>
        <translation>忘记的口令无法找回：条目将随之丢失。
</translation>
    </message>
</context>
<context>
    <name>Restore</name>
    <message>
        <location filename="../commands/restore.cpp" line="31"/>
        <source>Puts a copy of FILE in the store&apos;s place, keeping the store it replaces as a backup.</source>
        <translation>用 FILE 这个副本替换数据库，并把被替换的数据库保留为备份。</translation>
    </message>
    <message>
        <location filename="../commands/restore.cpp" line="33"/>
        <source>a copy of the store, checked whole before it is used</source>
        <translation>数据库的副本，使用前会完整检查</translation>
    </message>
    <message>
        <location filename="../commands/restore.cpp" line="43"/>
        <source>restore takes one FILE</source>
        <translation>restore 只接受一个文件</translation>
    </message>
    <message>
        <location filename="../commands/restore.cpp" line="46"/>
        <source>No folder for the store: the home folder is unknown; name one with --store FILE</source>
        <translation>无法确定数据库所在的文件夹：主文件夹未知；请用 --store 文件 指定</translation>
    </message>
</context>
<context>
    <name>Rm</name>
    <message>
        <location filename="../commands/rm.cpp" line="16"/>
        <source>Deletes one entry after asking, or at once with --yes.</source>
        <translation>确认后删除一个条目；使用 --yes 时直接删除。</translation>
    </message>
    <message>
        <location filename="../commands/rm.cpp" line="18"/>
        <source>the entry&apos;s number, or the account or note of exactly one entry</source>
        <translation>条目的编号，或恰好一个条目的帐号或备注</translation>
    </message>
    <message>
        <location filename="../commands/rm.cpp" line="19"/>
        <source>delete without asking</source>
        <translation>不经确认直接删除</translation>
    </message>
    <message>
        <location filename="../commands/rm.cpp" line="35"/>
        <source>Delete entry %1 (%2)? [y/N] </source>
        <translation>你确定删除条目 %1（%2）？[y/N] </translation>
    </message>
    <message>
        <location filename="../commands/rm.cpp" line="37"/>
        <source>y</source>
        <translation>是</translation>
    </message>
    <message>
        <location filename="../commands/rm.cpp" line="37"/>
        <source>yes</source>
        <translation>确定</translation>
    </message>
    <message>
        <location filename="../commands/rm.cpp" line="38"/>
        <source>Entry %1 not deleted</source>
        <translation>条目 %1 没有删除</translation>
    </message>
</context>
<context>
    <name>Search</name>
    <message>
        <location filename="../commands/search.cpp" line="17"/>
        <source>Lists the entries whose account or note contains TEXT, ignoring letter case, as ls does.</source>
        <translation>列出帐号或备注中包含 TEXT 的条目（不区分大小写），格式与 ls 相同。</translation>
    </message>
    <message>
        <location filename="../commands/search.cpp" line="19"/>
        <source>the text to look for</source>
        <translation>要查找的内容</translation>
    </message>
    <message>
        <location filename="../commands/search.cpp" line="20"/>
        <source>an array of objects with the keys id, account and note</source>
        <translation>输出对象数组，键为 id、account 和 note</translation>
    </message>
</context>
<context>
    <name>Show</name>
    <message>
        <location filename="../commands/show.cpp" line="16"/>
        <source>Shows one entry: number, account and note, tab-separated; the password as a fourth field only with --show-password.</source>
        <translation>显示一个条目：编号、帐号和备注，以制表符分隔；仅在使用 --show-password 时以第四项显示口令。</translation>
    </message>
    <message>
        <location filename="../commands/show.cpp" line="18"/>
        <source>the entry&apos;s number, or the account or note of exactly one entry</source>
        <translation>条目的编号，或恰好一个条目的帐号或备注</translation>
    </message>
    <message>
        <location filename="../commands/show.cpp" line="19"/>
        <source>print the password too</source>
        <translation>同时输出口令</translation>
    </message>
    <message>
        <location filename="../commands/show.cpp" line="20"/>
        <source>an object with the keys id, account, note (and password)</source>
        <translation>输出对象，键为 id、account、note（以及 password）</translation>
    </message>
</context>
<context>
    <name>StoreCommand</name>
    <message>
        <location filename="../command.cpp" line="143"/>
        <source>No folder for the store: the home folder is unknown; name one with --store FILE</source>
        <translation>无法确定数据库所在的文件夹：主文件夹未知；请用 --store 文件 指定</translation>
    </message>
    <message>
        <location filename="../command.cpp" line="185"/>
        <source>Changes from another computer were merged into the store: %1</source>
        <translation>已合并另一台电脑上的更改：%1</translation>
    </message>
    <message>
        <location filename="../command.cpp" line="189"/>
        <source>A copy the sync program left beside the store was merged and moved to %1</source>
        <translation>同步软件留在数据文件旁边的副本已合并，并移到 %1</translation>
    </message>
    <message>
        <location filename="../command.cpp" line="192"/>
        <source>%1 looks like a copy the sync program left, but it does not open as a store; left as it is</source>
        <translation>%1 像是同步软件留下的副本，但不能作为数据文件打开；保持原样</translation>
    </message>
</context>
<context>
    <name>Unprotect</name>
    <message>
        <location filename="../commands/unprotect.cpp" line="18"/>
        <source>Turns a protected book back into a plain one, which opens everywhere again (the password is asked).</source>
        <translation>取消账本的保护，使其在任何地方都能再次打开（需输入口令）。</translation>
    </message>
    <message>
        <location filename="../commands/unprotect.cpp" line="21"/>
        <source>the user whose book is protected</source>
        <translation>账本受保护的用户</translation>
    </message>
    <message>
        <location filename="../commands/unprotect.cpp" line="23"/>
        <source>keeps what opens: an entry whose sealed texts do not open is removed and named, instead of nothing being changed</source>
        <translation>保留能打开的部分：加密文本无法打开的条目被删除并列出，而不是什么都不改</translation>
    </message>
    <message>
        <location filename="../commands/unprotect.cpp" line="33"/>
        <source>Entry %1 of %2&apos;s book did not open and is gone</source>
        <translation>%2 的口令本中的条目 %1 无法打开，已删除</translation>
    </message>
    <message>
        <location filename="../commands/unprotect.cpp" line="37"/>
        <source>The book of %1 is not protected; nothing changed.
</source>
        <translation>%1 的账本没有受保护，没有更改任何内容。
</translation>
    </message>
    <message>
        <location filename="../commands/unprotect.cpp" line="47"/>
        <source>The book of %1 is no longer protected: it opens everywhere again, in any copy of the program and with the store&apos;s key alone.
</source>
        <translation>%1 的账本不再受保护：在任何副本中、仅凭数据库的密钥都能再次打开。
</translation>
    </message>
</context>
<context>
    <name>Useradd</name>
    <message>
        <location filename="../commands/useradd.cpp" line="20"/>
        <source>protect the new user&apos;s book from the start (see protect)</source>
        <translation>新用户的账本从一开始就受保护（见 protect）</translation>
    </message>
    <message>
        <location filename="../commands/useradd.cpp" line="16"/>
        <source>Creates a user with an empty book, as the new-user window does; the password is asked twice.</source>
        <translation>创建用户及其空账本，与新建用户窗口相同；口令需输入两次。</translation>
    </message>
    <message>
        <location filename="../commands/useradd.cpp" line="18"/>
        <source>the new user&apos;s name</source>
        <translation>新用户的用户名</translation>
    </message>
    <message>
        <location filename="../commands/useradd.cpp" line="30"/>
        <source>The user name must not be empty</source>
        <translation>请输入用户名</translation>
    </message>
    <message>
        <location filename="../commands/useradd.cpp" line="32"/>
        <source>A user name takes at most %1 bytes, a Chinese character counting as two</source>
        <translation>用户名最多 %1 个字节，一个汉字算两个字节</translation>
    </message>
</context>
<context>
    <name>Users</name>
    <message>
        <location filename="../commands/users.cpp" line="15"/>
        <source>Lists the user names, one a line, in the administration window&apos;s order.</source>
        <translation>按用户管理窗口中的顺序列出用户名，每行一个。</translation>
    </message>
</context>
<context>
    <name>Words</name>
    <message>
        <location filename="../words.cpp" line="50"/>
        <source>Wrong password for %1</source>
        <translation>您输入的口令错误！（%1）</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="52"/>
        <source>No user named %1</source>
        <translation>此用户没有创建：%1</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="54"/>
        <source>No entry %1</source>
        <translation>该条目不存在：%1</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="56"/>
        <source>Entry %1 was changed or deleted by another program; nothing changed</source>
        <translation>该条目已被其他程序更改或删除，没有更改任何内容：%1</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="58"/>
        <source>The account must not be empty</source>
        <translation>帐号不能为空</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="60"/>
        <source>The password must not be empty</source>
        <translation>请输入口令</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="62"/>
        <source>The two passwords differ</source>
        <translation>您二次口令不一致，请重新输入</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="64"/>
        <source>The new password must differ from the current one, which has been kept in the store in plain text</source>
        <translation>新口令必须与当前口令不同：当前口令一直以明文保存在数据库中</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="67"/>
        <source>A user named %1 exists already</source>
        <translation>用户名重复，请重新输入：%1</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="69"/>
        <source>The name %1 cannot be a user name</source>
        <translation>此用户名不能使用：%1</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="71"/>
        <source>Entry numbers are used up; nothing added</source>
        <translation>编号已用完，无法添加</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="73"/>
        <source>The store refused the change: %1</source>
        <translation>数据库拒绝了此操作，内容没有保存：%1</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="75"/>
        <source>The store can only be read; changes cannot be saved: %1</source>
        <translation>数据库文件只能读取，更改将无法保存：%1</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="77"/>
        <source>The store is in use by another program; try again later</source>
        <translation>数据库正被其他程序使用，请稍后再试</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="82"/>
        <source>The protected book of %1 is damaged: its keys or sealed texts were changed outside the program; nothing was written</source>
        <translation>%1 受保护的口令本已损坏：其密钥或加密文本在程序之外被改动；未写入任何内容</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="85"/>
        <source>The store is damaged: %1; replace it with a backed-up copy</source>
        <translation>数据库文件已损坏：%1，请用备份的副本替换此文件。</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="87"/>
        <source>Cannot read the store: %1</source>
        <translation>无法读取数据库文件：%1</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="89"/>
        <source>The disk is full; the store could not be written: %1; free some space and try again</source>
        <translation>磁盘已满，未能写入数据库文件：%1，请腾出磁盘空间后再试</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="97"/>
        <source>A user name takes letters, digits and underscores only, and does not begin with a digit</source>
        <translation>用户名只能由汉字、字母、数字和下划线组成，且不能以数字开头，请重新输入</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="98"/>
        <source>That user name is reserved by the system</source>
        <translation>此用户名为系统保留字，请重新输入</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="103"/>
        <source>No store at %1</source>
        <translation>无法打开数据库文件：%1，请确认文件存在</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="88"/>
        <source>%1 exists; not overwritten</source>
        <translation>%1 已存在，没有覆盖</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="91"/>
        <source>The store %1 is damaged; no copy made: %2</source>
        <translation>数据库文件 %1 已损坏，没有备份：%2</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="96"/>
        <source>No room for %1: the disk is full</source>
        <translation>磁盘已满，无法写入 %1</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="99"/>
        <source>Cannot write %1: %2</source>
        <translation>无法写入 %1：%2</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="62"/>
        <source>damaged: %1</source>
        <translation>已损坏：%1</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="65"/>
        <source>%1 is not a store this program opens: %2</source>
        <translation>%1 不是本程序能打开的数据库：%2</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="68"/>
        <source>The store %1 is busy: another program holds its lock</source>
        <translation>数据库正被其他程序使用，请稍后再试：%1</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="71"/>
        <source>Cannot read %1: %2</source>
        <translation>无法读取 %1：%2</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="54"/>
        <source>Restored %1 from %2</source>
        <translation>已从 %2 恢复 %1</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="55"/>
        <source>Restored %1 from %2; the store it replaced is kept as %3</source>
        <translation>已从 %2 恢复 %1；被替换的数据库保留为 %3</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="60"/>
        <source>%1 is not a store this program opens; nothing changed</source>
        <translation>%1 不是本程序能打开的数据库，没有更改任何内容</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="63"/>
        <source>%1 fails the integrity check; nothing changed: %2</source>
        <translation>%1 未通过完整性检查，没有更改任何内容：%2</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="67"/>
        <source>%1 is the store itself; nothing changed</source>
        <translation>%1 就是数据库本身，没有更改任何内容</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="70"/>
        <source>The store %1 is in use by the windows or another vorbel-cli; close them and try again. Nothing changed</source>
        <translation>数据库 %1 正被窗口程序或另一个 vorbel-cli 使用；请关闭它们后再试。没有更改任何内容</translation>
    </message>
    <message>
        <location filename="../words.cpp" line="77"/>
        <source>Cannot restore %1: %2; nothing changed</source>
        <translation>无法恢复 %1：%2；没有更改任何内容</translation>
    </message>
</context>
<context>
    <name>formats</name>
    <message>
        <location filename="../../formats/bitwarden_csv.cpp" line="24"/>
        <location filename="../../formats/bitwarden_json.cpp" line="21"/>
        <source>secure note</source>
        <translation>安全笔记</translation>
    </message>
    <message>
        <location filename="../../formats/bitwarden_csv.cpp" line="26"/>
        <source>card</source>
        <translation>银行卡</translation>
    </message>
    <message>
        <location filename="../../formats/bitwarden_csv.cpp" line="28"/>
        <location filename="../../formats/bitwarden_json.cpp" line="25"/>
        <source>identity</source>
        <translation>身份信息</translation>
    </message>
    <message>
        <location filename="../../formats/bitwarden_csv.cpp" line="29"/>
        <location filename="../../formats/bitwarden_json.cpp" line="27"/>
        <source>not a login</source>
        <translation>非登录项</translation>
    </message>
    <message>
        <location filename="../../formats/bitwarden_csv.cpp" line="42"/>
        <source>no login_username or login_password column in the header</source>
        <translation>标题行中没有 login_username 或 login_password 列</translation>
    </message>
    <message>
        <location filename="../../formats/bitwarden_json.cpp" line="23"/>
        <source>card (not a password; --include-cards takes it)</source>
        <translation>银行卡（卡号不是口令；用 --include-cards 导入）</translation>
    </message>
    <message>
        <location filename="../../formats/bitwarden_json.cpp" line="62"/>
        <source>the file is an encrypted Bitwarden export; export it unencrypted</source>
        <translation>这是加密的 Bitwarden 导出文件；请以不加密的方式导出</translation>
    </message>
    <message>
        <location filename="../../formats/bitwarden_json.cpp" line="66"/>
        <source>not a Bitwarden export (no items array)</source>
        <translation>不是 Bitwarden 导出文件（没有 items 数组）</translation>
    </message>
    <message>
        <location filename="../../formats/chrome_csv.cpp" line="20"/>
        <location filename="../../formats/firefox_csv.cpp" line="18"/>
        <source>no username or password column in the header</source>
        <translation>标题行中没有 username 或 password 列</translation>
    </message>
    <message>
        <location filename="../../formats/csv_table.cpp" line="70"/>
        <source>a quote inside a field that is not quoted, or text after a closing quote</source>
        <translation>未加引号的字段中有引号，或右引号后还有文字</translation>
    </message>
    <message>
        <location filename="../../formats/csv_table.cpp" line="82"/>
        <source>a quoted field is never closed (its closing quote is missing)</source>
        <translation>带引号的字段没有结束（缺少右引号）</translation>
    </message>
    <message>
        <location filename="../../formats/csv_table.cpp" line="91"/>
        <source>%1 fields where the header has %2</source>
        <translation>有 %1 个字段，而标题行有 %2 个</translation>
    </message>
    <message>
        <location filename="../../formats/csv_table.cpp" line="112"/>
        <source>the file is empty</source>
        <translation>文件是空的</translation>
    </message>
    <message>
        <location filename="../../formats/formats.cpp" line="86"/>
        <source>not a file of a known format</source>
        <translation>不是已知格式的文件</translation>
    </message>
    <message>
        <location filename="../../formats/json.cpp" line="37"/>
        <source>not an array of entries</source>
        <translation>不是条目数组</translation>
    </message>
    <message>
        <location filename="../../formats/keepass_xml.cpp" line="27"/>
        <source>not a KeePass XML file (no KeePassFile element)</source>
        <translation>不是 KeePass XML 文件（没有 KeePassFile 元素）</translation>
    </message>
    <message>
        <location filename="../../formats/keepass_xml.cpp" line="110"/>
        <source>the value is protected (encrypted): this is a database&apos;s inner XML, not an export</source>
        <translation>值受保护（已加密）：这是数据库内部的 XML，不是导出文件</translation>
    </message>
    <message>
        <location filename="../../formats/record.cpp" line="133"/>
        <source>in the recycle bin</source>
        <translation>在回收站中</translation>
    </message>
    <message>
        <location filename="../../formats/keepass_xml.cpp" line="190"/>
        <source>entry %1 holds a control character that XML cannot carry; export it as csv or json</source>
        <translation>条目 %1 含有 XML 无法表示的控制字符；请导出为 csv 或 json</translation>
    </message>
    <message>
        <location filename="../../formats/keepassxc_csv.cpp" line="34"/>
        <source>no Username or Password column in the header</source>
        <translation>标题行中没有 Username 或 Password 列</translation>
    </message>
    <message>
        <location filename="../../formats/own_csv.cpp" line="37"/>
        <source>no password column in the header (password, 口令 or 密码)</source>
        <translation>标题行中没有口令列（password、口令或密码）</translation>
    </message>
    <message>
        <location filename="../../formats/own_csv.cpp" line="40"/>
        <source>no user name column in the header (account, username, user, login, 用户名 or 账号)</source>
        <translation>标题行中没有用户名列（account、username、user、login、用户名或账号）</translation>
    </message>
    <message>
        <location filename="../../formats/record.cpp" line="22"/>
        <source>item %1 (no title)</source>
        <translation>第 %1 项（没有标题）</translation>
    </message>
    <message>
        <location filename="../../formats/record.cpp" line="50"/>
        <source>no user name: its account is its address&apos;s host</source>
        <translation>没有用户名：以网址的主机名作为账号</translation>
    </message>
    <message>
        <location filename="../../formats/record.cpp" line="51"/>
        <source>no user name: its account is its title</source>
        <translation>没有用户名：以标题作为账号</translation>
    </message>
    <message>
        <location filename="../../formats/record.cpp" line="61"/>
        <source>secure note without a name</source>
        <translation>没有名称的安全笔记</translation>
    </message>
    <message>
        <location filename="../../formats/record.cpp" line="123"/>
        <source>no password</source>
        <translation>无口令</translation>
    </message>
    <message>
        <location filename="../../formats/record.cpp" line="128"/>
        <source>no user name</source>
        <translation>无用户名</translation>
    </message>
    <message>
        <location filename="../../formats/text.cpp" line="46"/>
        <location filename="../../formats/text.cpp" line="78"/>
        <source>the file is not text (it holds a NUL character)</source>
        <translation>文件不是文本（含有 NUL 字符）</translation>
    </message>
    <message>
        <location filename="../../formats/text.cpp" line="61"/>
        <source>the file starts as UTF-16 text but is not valid UTF-16</source>
        <translation>文件以 UTF-16 开头，但不是有效的 UTF-16 文本</translation>
    </message>
    <message>
        <location filename="../../formats/text.cpp" line="67"/>
        <source>the file is not UTF-8, and this system cannot read GB18030</source>
        <translation>文件不是 UTF-8，而本系统无法读取 GB18030</translation>
    </message>
    <message>
        <location filename="../../formats/text.cpp" line="72"/>
        <source>the file is neither UTF-8 nor GB18030 (GBK) text</source>
        <translation>文件既不是 UTF-8 也不是 GB18030（GBK）文本</translation>
    </message>
</context>
</TS>
