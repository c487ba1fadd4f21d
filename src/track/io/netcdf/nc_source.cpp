/*
 * Reads bytes by offset from memory or from a descriptor, and opens a file once while telling its
 * kind by its first 8 bytes. Both sources refuse a range that does not lie wholly inside them.
 */
#include "track/io/netcdf/nc_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "miscli/input_file.h"

namespace track::nc {

bool MemorySource::read(std::uint64_t offset, void* out, std::size_t n) {
    // The length is compared with what is left, since offset + n could wrap around.
    if (offset > bytes_.size() || n > bytes_.size() - offset) return false;
    if (n > 0) std::memcpy(out, bytes_.data() + offset, n);
    return true;
}

DescriptorSource::~DescriptorSource() { ::close(fd_); }

bool DescriptorSource::read(std::uint64_t offset, void* out, std::size_t n) {
    if (offset > size_ || n > size_ - offset) return false;
    auto* p = static_cast<char*>(out);
    while (n > 0) {
        // pread may deliver fewer bytes than asked, so the loop goes on from where it stopped.
        const ssize_t got = ::pread(fd_, p, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        // Zero bytes inside the known size mean that the file has shrunk since it was opened.
        if (got <= 0) return false;
        p += got;
        n -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

Signature signature_of(std::span<const unsigned char> head) {
    if (head.size() >= 4 && head[0] == 'C' && head[1] == 'D' && head[2] == 'F' &&
        (head[3] == 1 || head[3] == 2 || head[3] == 5))
        return Signature::classic;
    static constexpr std::array<unsigned char, 8> hdf5{0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n'};
    if (head.size() >= hdf5.size() && std::equal(hdf5.begin(), hdf5.end(), head.begin())) return Signature::hdf5;
    return Signature::none;
}

OpenedFile OpenedFile::open(const std::string& path) {
    OpenedFile f;
    f.path = path;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return f;
    const int fd = miscli::open_input(path);
    if (fd < 0) return f;
    struct stat st {};
    // Asked again of the descriptor, since the path may have come to name something else after the
    // first check.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return f;
    }
    f.bytes = std::make_unique<DescriptorSource>(fd, static_cast<std::uint64_t>(st.st_size));
    std::array<unsigned char, 8> head{};
    // A file shorter than 8 bytes is judged by what it has.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(head.size(), f.bytes->size()));
    if (f.bytes->read(0, head.data(), n)) f.signature = signature_of(std::span(head.data(), n));
    return f;
}

}  // namespace track::nc
