// The engine's status codes: the outcome of every archive and file operation,
// kept in the one `status` field of the current archive. 0 is success.
//
// The values come from four sources: DOS error numbers (2 to 18) and the
// file layer's input/output numbers (100 to 106) and critical-error numbers
// (150 to 162), all passed on from failed host calls; the engine's own codes
// in the 9900s; and engine codes raised as kRaisedStatusBase plus a table
// value (19906, 19960, 19962), whose texts are those of the value without the
// base. Texts are looked up by the code modulo kRaisedStatusBase.
#pragma once

#include <cstdint>

namespace archive {

using StatusCode = uint16_t;

constexpr StatusCode kRaisedStatusBase = 10000;

constexpr StatusCode kStatusOk = 0;

// DOS error numbers.
constexpr StatusCode kStatusFileNotFound = 2;
constexpr StatusCode kStatusPathNotFound = 3;
constexpr StatusCode kStatusTooManyOpenFiles = 4;
constexpr StatusCode kStatusAccessDenied = 5;
constexpr StatusCode kStatusInvalidHandle = 6;
constexpr StatusCode kStatusOutOfMemory = 8;
constexpr StatusCode kStatusInvalidDrive = 15;
constexpr StatusCode kStatusNoMoreFiles = 18;

// The file layer's input/output results.
constexpr StatusCode kStatusReadPastEof = 100;
constexpr StatusCode kStatusDiskFull = 101;
constexpr StatusCode kStatusFileNotAssigned = 102;
constexpr StatusCode kStatusFileNotOpen = 103;
constexpr StatusCode kStatusNotOpenForInput = 104;
constexpr StatusCode kStatusNotOpenForOutput = 105;
constexpr StatusCode kStatusInvalidPackedWindow = 106;

// The file layer's critical-error results.
constexpr StatusCode kStatusWriteProtected = 150;
constexpr StatusCode kStatusUnknownUnit = 151;
constexpr StatusCode kStatusDriveNotReady = 152;
constexpr StatusCode kStatusUnknownCommand = 153;
constexpr StatusCode kStatusDataError = 154;
constexpr StatusCode kStatusBadRequestLength = 155;
constexpr StatusCode kStatusSeekError = 156;
constexpr StatusCode kStatusUnknownMedia = 157;
constexpr StatusCode kStatusSectorNotFound = 158;
constexpr StatusCode kStatusOutOfPaper = 159;
constexpr StatusCode kStatusDeviceWriteError = 160;
constexpr StatusCode kStatusDeviceReadError = 161;
constexpr StatusCode kStatusGeneralFailure = 162;

// The engine's own codes. Those marked "text only" have a text but are never
// raised.
constexpr StatusCode kStatusCancelRequested = 9902;      // text only
constexpr StatusCode kStatusDirectoryNotFound = 9905;    // text only
constexpr StatusCode kStatusNoFilesInArchive = 9906;     // text only; raised as kStatusNoEntries
constexpr StatusCode kStatusEndOfFileFound = 9908;       // text only
constexpr StatusCode kStatusFileRenamed = 9910;          // text only
constexpr StatusCode kStatusFileAlreadyExists = 9911;    // text only
constexpr StatusCode kStatusBadHeaderFileSize = 9912;    // text only
constexpr StatusCode kStatusBadHeaderDateTime = 9913;    // text only
constexpr StatusCode kStatusBadCrcOrChecksum = 9915;     // text only
constexpr StatusCode kStatusNoSearchMask = 9916;         // text only
constexpr StatusCode kStatusNoFileName = 9917;           // text only
constexpr StatusCode kStatusUnknownMethodText = 9960;    // text only; raised as kStatusUnknownMethod
constexpr StatusCode kStatusEncrypted = 9961;            // text only
constexpr StatusCode kStatusBadCrcText = 9962;           // text only; raised as kStatusCrcMismatch
// An archive is to be created under a name that already exists.
constexpr StatusCode kStatusCannotCreate = 9963;
// A header fails its tests (read failure, no "-" at bytes 2 and 6, a name
// too long for the size byte, sizes that run outside the file, checksum
// mismatch, end of file where a header or the end byte should stand), or the
// existing entries cannot be walked while adding.
constexpr StatusCode kStatusBadFormat = 9964;
// No method id in the first bytes of an archive, or a trailer banner without
// the marker word.
constexpr StatusCode kStatusNotAnArchive = 9965;
constexpr StatusCode kStatusNotZip = 9966;               // text only
// Adding with an empty list of files (no text of its own).
constexpr StatusCode kStatusNoFilesToAdd = 9967;
// A file to add would get a stored name longer than the header can hold.
constexpr StatusCode kStatusNameTooLong = 9970;
// Another program holds the collection directory's lock.
constexpr StatusCode kStatusCollectionBusy = 9971;

// Raised codes (kRaisedStatusBase + a table value).
// A directory read finds no entry that passes the name filter.
constexpr StatusCode kStatusNoEntries = kRaisedStatusBase + kStatusNoFilesInArchive;     // 19906
// An entry's method digit is neither "0" nor "1".
constexpr StatusCode kStatusUnknownMethod = kRaisedStatusBase + kStatusUnknownMethodText;  // 19960
// The CRC-16 of an extracted entry differs from its dataCrc.
constexpr StatusCode kStatusCrcMismatch = kRaisedStatusBase + kStatusBadCrcText;  // 19962

}  // namespace archive
