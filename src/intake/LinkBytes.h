// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// A link as a program was given it, as bytes: a desktop passes a file's path as the file system
// holds it, and an application may pass a link with bytes that are no UTF-8 (a Latin-1 file name,
// a stray 0xff). What travels on as text must be UTF-8, so such a link is passed on with those
// bytes percent-encoded: the browser reads the same bytes back. Qt-free, for the forwarder.
namespace LinkBytes {

// Whether `given` is UTF-8 as D-Bus takes it: no overlong forms, no surrogates, nothing beyond
// U+10FFFF.
bool isUtf8(std::string_view given);

// An absolute path as a file: URL with every byte that may not stand in a path escaped; anything
// else with its bytes above 0x7f escaped. ASCII whatever it was given.
std::string escaped(std::string_view given);

// `given` when it is UTF-8, else escaped().
std::string asUtf8(std::string_view given);

} // namespace LinkBytes
