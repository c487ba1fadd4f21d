// A file that appears under its name only when it is complete: it is
// written under a temporary name in the same folder and renamed into place
// at the end, so a reader of the name sees the old file or the whole new
// one, never a part. Any failure, a fatal error elsewhere or a signal that
// ends the program (Ctrl-C, a termination request, a closed pipe, ...:
// signal_cleanup.h) leaves the old file as it was and no temporary file
// behind.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace miscli {

class AtomicFile {
public:
    // Creates the temporary file ".NAME.XXXXXX" next to path. Throws
    // miscli::Error " Cannot create PATH: reason" when the folder takes no
    // file.
    explicit AtomicFile(std::string path);
    // Not committed: the temporary file goes.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    const std::string& path() const { return path_; }
    bool is_open() const { return fd_ >= 0; }

    // Writes all of data; throws " Cannot write PATH: reason" (the
    // temporary file removed) when the disk or a limit refuses.
    void write(const char* data, std::size_t size);
    // The same without throwing, for callers inside C callbacks: 0, or the
    // errno of the failure (the file stays for fail() to report).
    int write_some(const char* data, std::size_t size);
    // Puts the file in place under its name, with the permissions of the
    // file it replaces (or the usual ones for a new file); throws " Cannot
    // write PATH: reason" and leaves the old file when that fails.
    void commit();
    // Removes the temporary file; the old file stays.
    void abandon();

    // The line a failure of this file throws, for writers that see the
    // error themselves (what: "create" or "write").
    [[noreturn]] void fail(const char* what, int err);
    [[noreturn]] void fail(const char* what, const std::string& reason);

private:
    std::string path_;
    std::string temp_;
    int fd_ = -1;
    int slot_ = -1;  // its place among the names an interrupt removes
};

// Several files that replace their old ones together or not at all: while
// a group is open, AtomicFile::commit() completes a file under its
// temporary name and hands it to the group; publish() then renames them
// all into place. A group that ends unpublished (a later file failed, an
// exception) removes them, and every old file stays as it was. One group
// at a time on a thread; each thread's files go to its own group.
class CommitGroup {
public:
    CommitGroup();
    ~CommitGroup();
    CommitGroup(const CommitGroup&) = delete;
    CommitGroup& operator=(const CommitGroup&) = delete;

    // Puts every completed file in place, in the order they were
    // completed; throws " Cannot write PATH: reason" for a rename the
    // system refuses (the files not yet renamed are then removed).
    void publish();

    // A completed file waiting for its rename.
    struct Staged {
        std::string temp, path;
        int slot;
    };

private:
    std::vector<Staged> staged_;
};

}  // namespace miscli
