// A private folder for files that are made whole before they go anywhere
// (an output sent to standard output): created under $TMPDIR (else /tmp),
// removed with everything in it when it goes out of scope.
#pragma once

#include <string>

namespace miscli {

class ScratchFolder {
public:
    // Throws miscli::Error when no folder can be made.
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Copies the whole file path to the descriptor fd; a failure throws
// miscli::Error naming shown ("standard output") as what was written.
void send_file(const std::string& path, int fd, const std::string& shown);

}  // namespace miscli
