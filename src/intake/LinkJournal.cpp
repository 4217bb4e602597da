// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/LinkJournal.h"

#include "intake/LinkClaim.h"
#include "intake/LinkForwarder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ranges>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The temporary file that store() writes ends in ".journal.new", so adoptLeft(), which matches
// this ending, passes over one left behind by a crash.
constexpr const char* kSuffix = ".journal";
constexpr QByteArrayView kMagic = "corvane-journal 1\n";

// The start time of process `pid` in clock ticks since boot (field 22 of its stat), which tells
// it from a later process given the same ID; 0 when it does not run (a zombie runs no more).
quint64 startTime(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.read(4096);
    // The process name stands in parentheses and may itself hold spaces or ')', so the fields are
    // counted from the last ')' only.
    const qsizetype end = text.lastIndexOf(')');
    if (end < 0)
        return 0;
    const QList<QByteArray> fields = text.mid(end + 2).split(' ');
    // Field 3 (the state) is the first after the name.
    if (fields.size() < 20 || fields.first() == "Z" || fields.first() == "X")
        return 0;
    // Index 0 is field 3, so field 22 is index 19; the size check above guarantees that it exists.
    return fields.at(19).toULongLong();
}

std::string journalPath(const std::string& folder, const std::string& name)
{
    return folder + '/' + name + kSuffix;
}

// Writes the journal `name` for this process: the header, then each link ended by a NUL (a D-Bus
// string holds none). Written beside it and renamed, so no reader sees half of one.
bool store(const std::string& folder, const std::string& name, const QStringList& links,
           qint64 writtenAt)
{
    // The header is the magic line, then a line with process ID, start time and writing time,
    // separated by single spaces; read() rejects any other number of fields.
    QByteArray text(kMagic.data(), kMagic.size());
    text += QByteArray::number(::getpid()) + ' ' + QByteArray::number(startTime(::getpid())) + ' ' +
            QByteArray::number(writtenAt) + '\n';
    for (const QString& link : links)
        text += link.toUtf8() + '\0';
    const std::string path = journalPath(folder, name);
    const std::string temporary = path + ".new";
    // O_TRUNC reuses a leftover temporary file, O_NOFOLLOW fails on a symbolic link in its place,
    // and mode 0600 keeps the links readable by this user alone.
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qsizetype written = 0;
    while (written < text.size()) {
        // A write may take only part of the text, so the loop goes on from where it stopped; an
        // interrupted call is repeated.
        const ssize_t n = ::write(fd, text.constData() + written, size_t(text.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
    // close() comes first in the condition so that the descriptor is released even after a short
    // write.
    const bool whole = ::close(fd) == 0 && written == text.size();
    // Until the rename succeeds, a journal already at this path stays as it was, which matters
    // when adoptLeft() rewrites one.
    if (!whole || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

struct Journal {
    qint64 pid = 0;
    quint64 started = 0;
    qint64 writtenAt = 0;
    QStringList links;
};

std::optional<Journal> read(const QString& path)
{
    QFile file(path);
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    // lstat() does not follow a symbolic link, so one fails the regular-file test, as does a FIFO,
    // whose opening could block.
    if (::lstat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_uid != ::getuid() || info.st_size > LinkJournal::kMaxBytes ||
        !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.read(LinkJournal::kMaxBytes);
    if (!text.startsWith(kMagic))
        return std::nullopt;
    // The magic holds a newline of its own, so the search for the end of the header starts behind
    // it.
    const qsizetype headerEnd = text.indexOf('\n', kMagic.size());
    if (headerEnd < 0)
        return std::nullopt;
    const QList<QByteArray> header = text.mid(kMagic.size(), headerEnd - kMagic.size()).split(' ');
    if (header.size() != 3)
        return std::nullopt;
    Journal journal;
    bool pidOk = false, startedOk = false, writtenOk = false;
    journal.pid = header.at(0).toLongLong(&pidOk);
    journal.started = header.at(1).toULongLong(&startedOk);
    journal.writtenAt = header.at(2).toLongLong(&writtenOk);
    if (!pidOk || !startedOk || !writtenOk || journal.pid <= 0)
        return std::nullopt;
    QByteArray links = text.mid(headerEnd + 1);
    // Every link ends in a NUL, so a last byte that is anything else means a cut or foreign file.
    if (!links.isEmpty() && !links.endsWith('\0'))
        return std::nullopt;
    // Without the last NUL, split() gives no empty entry at the end: "a\0b\0" becomes "a\0b" and
    // yields two links. Their order matters, as a link's position is the index of its claim.
    links.chop(1);
    if (!links.isEmpty()) {
        for (const QByteArray& link : links.split('\0'))
            journal.links.append(QString::fromUtf8(link));
    }
    return journal;
}

bool hasEnded(const Journal& journal)
{
    // A process that no longer runs gives 0 and a reused ID gives another start time; both differ
    // from the recorded one.
    return startTime(journal.pid) != journal.started;
}

} // namespace

namespace LinkJournal {

std::optional<std::string> write(const QStringList& links)
{
    const std::optional<std::string> folder = LinkClaim::directory(true);
    if (!folder || links.isEmpty())
        return std::nullopt;
    const std::optional<std::string> name = LinkClaim::offer(std::size_t(links.size()));
    if (!name)
        return std::nullopt;
    if (!store(*folder, *name, links, LinkForwarder::now())) {
        // Without a journal no later instance could open these links, so the claims just laid down
        // are taken back and the caller goes on without any.
        for (qsizetype index = 0; index < links.size(); ++index)
            LinkClaim::take(*name, std::size_t(index));
        return std::nullopt;
    }
    return name;
}

void finish(const std::string& name, qsizetype count)
{
    const std::optional<std::string> folder = LinkClaim::directory(false);
    if (!folder || !LinkClaim::isName(name))
        return;
    for (qsizetype index = 0; index < count; ++index) {
        // One open claim is a link whose browser has not started, so the journal must stay.
        if (LinkClaim::isOpen(name, std::size_t(index)))
            return;
    }
    ::unlink(journalPath(*folder, name).c_str());
}

QList<Left> adoptLeft(qsizetype* expired)
{
    QList<Left> left;
    if (expired)
        *expired = 0;
    const std::optional<std::string> folder = LinkClaim::directory(false);
    if (!folder)
        return left;
    const QDir dir(QFile::decodeName(QByteArray::fromStdString(*folder)));
    // Picked by their ending here: a name filter's wildcard would page in the regular
    // expression engine, half a megabyte of code held for the rest of the instance's life.
    QStringList files;
    for (const QString& file : dir.entryList(QDir::Files, QDir::Unsorted)) {
        if (file.endsWith(QLatin1StringView(kSuffix)))
            files.append(file);
    }
    files.sort();
    const qint64 now = LinkForwarder::now();
    // Sorted by name, the first kMaxJournals files are looked at; the others stay in the folder
    // untouched.
    for (const QString& file : files.first(std::min<qsizetype>(files.size(), kMaxJournals))) {
        const std::string name =
            QFile::encodeName(file.chopped(qsizetype(std::strlen(kSuffix)))).toStdString();
        if (!LinkClaim::isName(name))
            continue;
        const std::optional<Journal> journal = read(dir.filePath(file));
        // A journal that cannot be read, or whose process still runs, is left as it is.
        if (!journal || !hasEnded(*journal))
            continue;
        // With now at 500000, a journal written at 445000 is 55000 ms old and fresh, one from
        // 430000 is too old. A time below zero or ahead of now counts as too old, and ruling these
        // out first keeps the subtraction from overflowing.
        const bool fresh = journal->writtenAt >= 0 && journal->writtenAt <= now &&
                           now - journal->writtenAt <= kMaxAgeMs;
        const auto anyOpen = [&] {
            return std::ranges::any_of(
                std::views::iota(qsizetype(0), journal->links.size()),
                [&name](qsizetype index) { return LinkClaim::isOpen(name, std::size_t(index)); });
        };
        // Storing it again puts this process in the header, so another instance sees a running
        // owner. The original time is kept, so that being adopted repeatedly does not extend a
        // link's life.
        if (fresh && anyOpen() && store(*folder, name, journal->links, journal->writtenAt)) {
            // All links are passed on, including those whose claims are gone, so that positions
            // still match claim indexes.
            left.append({name, journal->links});
            continue;
        }
        // Too old to open now, or nothing left to open: its claims go with it.
        for (qsizetype index = 0; index < journal->links.size(); ++index) {
            // The claim is taken whether or not a count is wanted, and only a successful take
            // counts: of three links with one already taken, two are added.
            if (LinkClaim::take(name, std::size_t(index)) && expired)
                ++*expired;
        }
        ::unlink(journalPath(*folder, name).c_str());
    }
    return left;
}

} // namespace LinkJournal
