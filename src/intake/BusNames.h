// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the running Corvane instance is reached on the session bus.
namespace BusNames {

inline constexpr const char* kService = "org.corvane.Corvane";
inline constexpr const char* kObjectPath = "/org/corvane/Corvane";
inline constexpr const char* kApplicationInterface = "org.freedesktop.Application";
// The command line's requests, answered by the running instance's Store.
inline constexpr const char* kCommandLinePath = "/org/corvane/Corvane/CommandLine";
inline constexpr const char* kCommandLineInterface = "org.corvane.Corvane.CommandLine";

} // namespace BusNames
