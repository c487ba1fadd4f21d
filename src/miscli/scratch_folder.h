// A private folder for files that are made whole before they go anywhere
// (an output sent to standard output): created under $TMPDIR (else /tmp),
// removed with everything in it when it goes out of scope, and with the
// files named by file() when a signal ends the program (a closed pipe, an
// interrupt: signal_cleanup.h).
#pragma once

#include <string>
#include <vector>

namespace miscli {

class ScratchFolder {
public:
    // Throws miscli::Error when no folder can be made.
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    // The path of the file name in the folder, to be removed with it even
    // when a signal ends the program.
    std::string file(const std::string& name);

private:
    std::string path_;
    std::vector<int> slots_;  // the folder's and its files' places among the names a signal removes
};

// Copies the whole file path to the descriptor fd; a failure throws
// miscli::Error naming shown ("standard output") as what was written.
void send_file(const std::string& path, int fd, const std::string& shown);

}  // namespace miscli
