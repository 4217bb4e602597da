// SPDX-License-Identifier: GPL-3.0-or-later
#include "CgroupUnits.h"

#include <QDir>
#include <QFile>

#include <csignal>

#include <unistd.h>

using namespace Qt::StringLiterals;

CgroupUnits::CgroupUnits()
{
    const QString root = u"/sys/fs/cgroup/systemd/corvane-test-%1"_s.arg(::getpid());
    if (QDir().mkpath(root) && QFile::exists(root + u"/cgroup.procs"_s))
        m_root = root;
}

CgroupUnits::~CgroupUnits()
{
    if (m_root.isEmpty())
        return;
    // A cgroup goes only once its processes have: what the test left there (a sleeping script,
    // a helper on its way out) was moved there by it, and is ended.
    const QDir root(m_root);
    for (const QString& unit : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (int attempt = 0; attempt < 50 && !root.rmdir(unit); ++attempt) {
            QFile procs(root.filePath(unit + u"/cgroup.procs"_s));
            if (procs.open(QIODevice::ReadOnly)) {
                for (const QByteArray& pid : procs.readAll().split('\n')) {
                    if (pid.toLongLong() > 1)
                        ::kill(pid_t(pid.toLongLong()), SIGKILL);
                }
            }
            ::usleep(100000);
        }
    }
    QDir().rmdir(m_root);
}

bool CgroupUnits::move(qint64 pid, const QString& unit) const
{
    const QString path = m_root + u'/' + unit;
    if (m_root.isEmpty() || unit.contains(u'/') || !QDir().mkpath(path))
        return false;
    QFile procs(path + u"/cgroup.procs"_s);
    return procs.open(QIODevice::WriteOnly) && procs.write(QByteArray::number(pid)) > 0;
}
