/*
 * Turns a numeric outcome into the sentence a person reads. StatusText folds the code into the
 * range 0 to 9999 and walks a constant table from the top until a row carries that value; when the
 * walk runs out, it builds a generic text around the number instead. Nothing is stored between
 * calls and the current archive's status is not touched, so asking for a text has no effect on the
 * operation it describes. A new code needs a row here, or it reads as unknown.
 */
#include "archive/status_text.h"

#include <cstdio>

#include "archive/status_codes.h"

namespace archive {
namespace {

// The code must be the value without the raised base: the lookup compares reduced codes, so a row
// for 19906 could never match, while the one for 9906 serves both.
struct StatusRow {
  StatusCode code;
  const char* text;
};

// DOS error numbers, the file layer's input/output and critical-error
// numbers, then the engine's own codes.
constexpr StatusRow kStatusTexts[] = {
    {kStatusOk, "Ok"},
    {kStatusFileNotFound, "File not found"},
    {kStatusPathNotFound, "Path not found"},
    {kStatusTooManyOpenFiles, "Too many open files"},
    {kStatusAccessDenied, "File access denied"},
    {kStatusInvalidHandle, "Invalid file handle"},
    {kStatusOutOfMemory, "Insufficient memory"},
    {kStatusInvalidDrive, "Invalid drive"},
    {kStatusNoMoreFiles, "No more files"},
    {kStatusReadPastEof, "Attempt to read beyond end of file"},
    {kStatusDiskFull, "Disk is full"},
    {kStatusFileNotAssigned, "File not Assigned"},
    {kStatusFileNotOpen, "File not open"},
    {kStatusNotOpenForInput, "File not open for input"},
    {kStatusNotOpenForOutput, "File not open for output"},
    {kStatusInvalidPackedWindow, "Invalid format for packed window"},
    {kStatusWriteProtected, "Disk is write-protected"},
    {kStatusUnknownUnit, "Unknown disk unit"},
    {kStatusDriveNotReady, "Drive is not ready"},
    {kStatusUnknownCommand, "Unknown command"},
    {kStatusDataError, "Data error"},
    {kStatusBadRequestLength, "Bad request structure length"},
    {kStatusSeekError, "Seek error"},
    {kStatusUnknownMedia, "Unknown media type"},
    {kStatusSectorNotFound, "Disk sector not found"},
    {kStatusOutOfPaper, "Printer is out of paper"},
    {kStatusDeviceWriteError, "Device write error"},
    {kStatusDeviceReadError, "Device read error"},
    {kStatusGeneralFailure, "General failure"},
    {kStatusCancelRequested, "Cancel requested"},
    {kStatusDirectoryNotFound, "Directory not found"},
    {kStatusNoFilesInArchive, "No files in VORN file"},
    {kStatusEndOfFileFound, "End of file found"},
    {kStatusFileRenamed, "File was renamed"},
    {kStatusFileAlreadyExists, "file already exists"},
    {kStatusBadHeaderFileSize, "VORN Header has bad file size"},
    {kStatusBadHeaderDateTime, "VORN Header has bad date/time"},
    {kStatusBadCrcOrChecksum, "Incorrect CRC or checksum detected"},
    {kStatusNoSearchMask, "No search mask specified"},
    {kStatusNoFileName, "No filename specified"},
    {kStatusUnknownMethodText, "Unknown compression method"},
    {kStatusEncrypted, "Cannot extract, file is encrypted"},
    {kStatusBadCrcText, "Bad CRC, file is probably corrupted"},
    {kStatusCannotCreate, "Unable to create output file"},
    {kStatusBadFormat, "Bad archive file format"},
    {kStatusNotAnArchive, "Not an LZH file"},
    {kStatusNotZip, "Not a ZIP file"},
    {kStatusNameTooLong, "Stored name longer than 68 characters"},
    {kStatusCollectionBusy, "Collection is in use by another program"},
};

}  // namespace

std::string StatusText(StatusCode code) {
  // 19962 % 10000 leaves 9962, the bad CRC row, and 9962 itself ends there too.
  const StatusCode reduced = code % kRaisedStatusBase;
  for (const StatusRow& row : kStatusTexts) {
    if (row.code == reduced) return row.text;
  }
  // The unknown code is shown whole, not reduced, so 19967 stays 19967.
  char digits[8];
  // A 16-bit code has at most five digits (65535), so with the terminator it fills six of the
  // eight bytes. The width is a minimum: 7 gets zeros in front, 19967 is not cut.
  std::snprintf(digits, sizeof digits, "%04u", static_cast<unsigned>(code));
  return std::string("Unknown error code ") + digits;
}

}  // namespace archive
