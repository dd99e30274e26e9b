// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The operating-system calls whole-file reads and writes are made of; atomic_file.cpp holds the
// steps. file_calls.cpp is the POSIX half, file_calls_win32.cpp the Windows one. A call that
// fails gives the system's words for the failure.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/atomic_file.h"

/** The characters that end a folder name in a path. */
#ifdef _WIN32
constexpr char kPathSeparators[] = "\\/";
#else
constexpr char kPathSeparators[] = "/";
#endif

/** The file a write of a path replaces. */
struct ReplacedFile {
    std::string path;          ///< POSIX: the file a symbolic link names, so that the link stays
    bool exists = false;       ///< POSIX: the file is there
    unsigned permissions = 0;  ///< POSIX: its mode bits, which the new file keeps
};

/** The file a write of `path` replaces; a folder is refused. */
FileResult fileToReplace(const std::string& path, ReplacedFile& target);

/** The id of this process, which temporary names carry. */
unsigned long processId();

/** Removes `path`; a failure goes unreported. */
void removeFile(const std::string& path);

/** Renames `from` to `to`, replacing `to`. */
FileResult renameOver(const std::string& from, const std::string& to);

/** Makes a rename into the folder of `path` durable where the rename itself does not; a failure
 *  goes unreported (the new file is in place all the same). */
void syncFolderOf(const std::string& path);

/** An open file, closed when it goes. */
class SystemFile {
public:
    SystemFile() = default;
    ~SystemFile() { close(); }
    SystemFile(const SystemFile&) = delete;
    SystemFile& operator=(const SystemFile&) = delete;

    /** Opens the file at `path` to read it; a folder is refused. `regularSize` gets the length
     *  of a regular file, 0 for a pipe or a device. */
    FileResult openToRead(const std::string& path, std::size_t& regularSize);
    /** Creates a new file at `path` to write it; a file already there is never opened, and
     *  `taken` then says so. */
    FileResult createNew(const std::string& path, bool& taken);
    /** Reads up to `size` bytes; `got` is 0 at the end of the file. */
    FileResult read(uint8_t* buffer, std::size_t size, std::size_t& got);
    /** Writes all `size` bytes. */
    FileResult writeAll(const uint8_t* data, std::size_t size);
    /** Gives the file the permissions of the file it replaces. */
    FileResult keepPermissionsOf(const ReplacedFile& target);
    /** Returns once the written bytes are on disk. */
    FileResult flushToDisk();
    /** Closes the file; closing a closed file does nothing. */
    FileResult close();

private:
    std::intptr_t m_handle = -1;  ///< POSIX: the descriptor; Windows: the handle
};
