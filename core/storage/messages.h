// The two ways of reporting a problem anywhere in the program.
#pragma once

namespace kv2 {

// Formats (at most 1023 characters) and shows a message box titled
// "Zyn series"; the program continues.
void ShowMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats, shows a box titled "KorvaneV2 Fatal Error" and ends the process with
// exit status 247 (the byte of -9). Used for broken invariants only.
[[noreturn]] void FatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Exit status of FatalError.
constexpr int kFatalExitStatus = 247;

}  // namespace kv2
