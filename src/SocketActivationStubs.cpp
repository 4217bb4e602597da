// SPDX-License-Identifier: GPL-3.0-or-later
//
// The static libdbus in `corvane` names two calls of libsystemd, for a bus server started by
// systemd socket activation (a "systemd:" listening address). The forwarder is only ever a
// client, which never reaches them; these stand in for them so that no click loads libsystemd
// and the compression and crypto libraries it pulls in (almost half a millisecond per click).
// They answer as libsystemd does where nothing was passed on: no sockets.
extern "C" {

int sd_listen_fds(int)
{
    return 0;
}

int sd_is_socket(int, int, int, int)
{
    return 0;
}
}
