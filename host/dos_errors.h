// DOS error numbers and the run-time's input/output result numbers, as the
// system's texts know them. Host errors become these in one place
// (host/file_system_posix.cpp).
#pragma once

#include <cstdint>

namespace host {

using DosError = uint16_t;

constexpr DosError kDosOk = 0;
constexpr DosError kDosFileNotFound = 2;
constexpr DosError kDosPathNotFound = 3;
constexpr DosError kDosTooManyOpenFiles = 4;
constexpr DosError kDosAccessDenied = 5;
constexpr DosError kDosInvalidHandle = 6;
constexpr DosError kDosOutOfMemory = 8;
constexpr DosError kDosNotSameDevice = 17;
constexpr DosError kDosNoMoreFiles = 18;
constexpr DosError kDosFileExists = 80;
// Run-time input/output results.
constexpr DosError kIoDiskFull = 98;        // fewer bytes written than asked
constexpr DosError kIoReadPastEof = 100;    // disk read error: read past end of file
constexpr DosError kIoDiskWriteError = 101; // disk write error (ENOSPC, EDQUOT)
constexpr DosError kIoFileNotOpen = 103;
constexpr DosError kIoHardwareFailure = 162;

}  // namespace host
