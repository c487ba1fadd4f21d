// Where the netCDF readers' bytes come from: random access to bytes in
// memory or to a file through its own descriptor, and a file opened once
// and told by its first bytes (classic netCDF, netCDF-4, anything else), so
// that whoever reads it next reads through that same descriptor instead of
// opening it again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace track::nc {

// Random access to the bytes of a file or of memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // False when the bytes at offset are not all there.
    virtual bool read(std::uint64_t offset, void* out, std::size_t n) = 0;
};

class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::span<const unsigned char> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool read(std::uint64_t offset, void* out, std::size_t n) override;

private:
    std::span<const unsigned char> bytes_;
};

// A file's bytes by position, through a descriptor it closes.
class DescriptorSource final : public ByteSource {
public:
    DescriptorSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    ~DescriptorSource() override;
    DescriptorSource(const DescriptorSource&) = delete;
    DescriptorSource& operator=(const DescriptorSource&) = delete;

    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, void* out, std::size_t n) override;

private:
    int fd_;
    std::uint64_t size_;
};

// What a file's first bytes say it is.
enum class Signature {
    none,     // not netCDF
    classic,  // "CDF" + 1, 2 or 5: classic, 64-bit offset, 64-bit data
    hdf5,     // the HDF5 signature of netCDF-4
};

Signature signature_of(std::span<const unsigned char> head);

// A file opened once for whoever reads it: its path, what its first bytes
// say and its bytes, still open. Only a regular file is opened: opening a
// pipe to look would take its first bytes from the text reader (or wait for
// a writer); anything else, and a file that cannot be opened, has no bytes
// and says none.
struct OpenedFile {
    std::string path;
    Signature signature = Signature::none;
    std::unique_ptr<DescriptorSource> bytes;

    static OpenedFile open(const std::string& path);
    bool netcdf() const { return signature != Signature::none; }
    bool classic() const { return signature == Signature::classic; }
};

}  // namespace track::nc
