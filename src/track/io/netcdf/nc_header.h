// A walk through the header of a classic netCDF file (CDF-1, CDF-2, CDF-5)
// before the library opens it: every count, name and value must fit in
// the bytes that are there, every type and dimension reference must be
// known. The library trusts these fields (it allocates what a count
// claims, and a damaged count has made it crash), so a file that fails
// the walk is refused with one line instead of being handed over.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace track::nc {

// Random access to the bytes of a file or of memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t size() const = 0;
    // False when the bytes at offset are not all there.
    virtual bool read(std::uint64_t offset, void* out, std::size_t n) = 0;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::span<const unsigned char> bytes) : bytes_(bytes) {}
    std::uint64_t size() const override { return bytes_.size(); }
    bool read(std::uint64_t offset, void* out, std::size_t n) override;

private:
    std::span<const unsigned char> bytes_;
};

class FileSource : public ByteSource {
public:
    explicit FileSource(std::FILE* f);  // not closed here
    std::uint64_t size() const override { return size_; }
    bool read(std::uint64_t offset, void* out, std::size_t n) override;

private:
    std::FILE* f_;
    std::uint64_t size_ = 0;
};

// What is wrong with a classic header, or nullopt when it walks through
// (and for any file that is not classic netCDF: HDF5 is left to its own
// library).
std::optional<std::string> classic_header_fault(ByteSource& src);

// Throws miscli::Error " Cannot read <name>: damaged netCDF header (<fault>)"
// when the file (or the bytes) has a classic header that does not walk
// through. A file that cannot be opened is left for the library to report.
void check_classic_header(const std::string& path);
void check_classic_header(std::string_view name, std::span<const unsigned char> bytes);

}  // namespace track::nc
