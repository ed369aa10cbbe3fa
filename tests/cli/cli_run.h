// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built vorbel-cli as a child process on a store of the test's own.
#pragma once

#include "store/statements.h"
#include "store/store.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace clitest {

struct Ran {
    int status = -1;
    QString out, err;
    bool crashed = false;
};

// LANG names the locale (C: English); input is standard input, whole. `environment` sets
// variables ("NAME=value") or removes them ("NAME").
inline Ran runCli(const QString& storePath, const QStringList& args, const QByteArray& input = {},
                  const QString& lang = QStringLiteral("C.UTF-8"), const QStringList& environment = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& e : environment) {
        if (e.contains(QLatin1Char('=')))
            env.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
        else
            env.remove(e);
    }
    env.remove(QStringLiteral("LANGUAGE"));
    env.remove(QStringLiteral("LC_MESSAGES"));
    env.insert(QStringLiteral("LC_ALL"), lang);
    env.insert(QStringLiteral("LANG"), lang);
    p.setProcessEnvironment(env);
    QStringList all;
    if (!storePath.isEmpty()) all << QStringLiteral("--store") << storePath;
    all << args;
    p.start(qEnvironmentVariable("VORBEL_BUILD_DIR") + QStringLiteral("/vorbel-cli"), all);
    p.waitForStarted();
    p.write(input);
    p.closeWriteChannel();
    Ran r;
    if (!p.waitForFinished(30000)) p.kill();
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.status = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The whole store as text: each user in the store's order ("name<TAB>password"), then the
// user's entries, each "<TAB>number<TAB>account<TAB>password<TAB>note".
inline QString dumpStore(const std::string& path)
{
    store::Connection c;
    if (!c.open(path, store::kDatabasePassword)) return QStringLiteral("(unreadable)");
    QString out;
    for (store::Result u = c.query("select username, password1 from management"); !u.atEnd(); u.moveNext()) {
        const std::string name = store::readAsText(u.read(1));
        out += QString::fromStdString(name + '\t' + store::readAsText(u.read(2))) + QLatin1Char('\n');
        for (store::Result e = c.query(store::sql::entryListing(name)); !e.atEnd(); e.moveNext())
            out += QString::fromStdString('\t' + store::readAsText(e.read(1)) + '\t' + store::readAsText(e.read(2)) + '\t'
                                          + store::readAsText(e.read(3)) + '\t' + store::readAsText(e.read(4)))
                   + QLatin1Char('\n');
    }
    return out;
}

}  // namespace clitest
