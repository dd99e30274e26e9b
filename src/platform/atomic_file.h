// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whole-file reads and writes for the files the tool keeps on the PC. A write goes to a
// temporary file in the target's folder and is renamed over the target once it is complete and
// on disk, so a crash or a full disk never leaves a half-written file in place of a good one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/** Outcome of a file operation; `reason` is the system's explanation of a failure. */
struct FileResult {
    bool ok = false;
    std::string reason;
};

/** Replaces `path` with `bytes`. The target keeps its permissions; a symbolic link is followed,
 *  so the file it names is replaced. On failure the target is as it was and no temporary file
 *  is left. */
FileResult writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);
FileResult writeFileAtomically(const std::string& path, const std::string& text);

/** Reads the whole of a regular file into `bytes`. A file longer than `limit` bytes is not read:
 *  `bytes` then holds its first limit + 1 bytes and `size` its full length. */
FileResult readWholeFile(const std::string& path, std::size_t limit, std::vector<uint8_t>& bytes,
                         std::size_t& size);
