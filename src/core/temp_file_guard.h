// Temporary files and folders that an interrupted program removes. While one
// is guarded, SIGINT, SIGTERM, SIGHUP and SIGXFSZ (a file grown past the
// size limit) first remove it and then take their usual course. SIGKILL
// cannot be caught: files that must not survive it are kept unnamed instead
// (see atomic_file.h).
#pragma once

// Guards the file `name` in the folder open as `dir_fd` (which stays open
// while the guard is held). Returns the guard's number, or -1 when no more
// can be guarded at once.
int GuardTempFile(int dir_fd, const char* name);

// Guards the folder `name` in the folder open as `dir_fd`: when it is this
// user's with mode 0700 (as PrivateFolder makes it), it is removed with what
// it holds, after the guarded files.
int GuardTempFolder(int dir_fd, const char* name);

// Ends a guard that GuardTempFile or GuardTempFolder gave (-1 is ignored).
void ReleaseTempFile(int guard);
