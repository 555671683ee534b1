// The Windows error codes that the portable code names, written out as
// numbers so that it needs no windows.h: the Retry box's advice, and the
// codes that the steps report for what the system gave none for. A Windows
// test checks each against the platform's own name.
#pragma once

#include <stdint.h>

constexpr uint32_t ERROR_FILE_NOT_FOUND_CODE = 2;
constexpr uint32_t ERROR_PATH_NOT_FOUND_CODE = 3;
constexpr uint32_t ERROR_ACCESS_DENIED_CODE = 5;
constexpr uint32_t ERROR_INVALID_DRIVE_CODE = 15;
constexpr uint32_t ERROR_WRITE_PROTECT_CODE = 19;
constexpr uint32_t ERROR_NOT_READY_CODE = 21;  // no disk in the drive
constexpr uint32_t ERROR_READ_FAULT_CODE = 30; // "cannot read from the specified device"
constexpr uint32_t ERROR_SHARING_VIOLATION_CODE = 32;
constexpr uint32_t ERROR_LOCK_VIOLATION_CODE = 33;
constexpr uint32_t ERROR_HANDLE_DISK_FULL_CODE = 39;
constexpr uint32_t ERROR_BAD_NETPATH_CODE = 53;
constexpr uint32_t ERROR_DEV_NOT_EXIST_CODE = 55; // the network drive went away
constexpr uint32_t ERROR_BAD_NET_NAME_CODE = 67;
constexpr uint32_t ERROR_FILE_EXISTS_CODE = 80; // "The file exists."
constexpr uint32_t ERROR_DISK_FULL_CODE = 112;
constexpr uint32_t ERROR_DIRECTORY_CODE = 267;         // the folder is not there
constexpr uint32_t ERROR_PROCESS_ABORTED_CODE = 1067;  // "The process terminated unexpectedly."
constexpr uint32_t ERROR_USER_MAPPED_FILE_CODE = 1224; // mapped into a program's memory
constexpr uint32_t ERROR_DISK_QUOTA_EXCEEDED_CODE = 1295;
constexpr uint32_t ERROR_PRIVILEGE_NOT_HELD_CODE = 1314;
