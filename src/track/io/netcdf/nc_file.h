// What the netCDF readers share: telling a netCDF file from a text file by
// its first bytes, an open file that closes itself, and attribute look-ups
// that answer "absent" instead of failing.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace track::nc {

// True when the bytes start with a netCDF signature: "CDF" + 1, 2 or 5
// (classic, 64-bit offset, 64-bit data) or the HDF5 signature of netCDF-4.
bool has_signature(std::span<const unsigned char> head);
// The same for the first bytes of a regular file; false for anything else
// (folders, devices, pipes) and for a file that cannot be read.
bool is_netcdf_file(const std::string& path);
// True for a regular file that starts with a classic signature (CDF-1, 2
// or 5): the one kind whose header is walked before the library opens it.
bool is_classic_file(const std::string& path);

// Starts the netCDF library (settings read, HDF5 set up); a process that
// reads many files starts it once, later calls do nothing.
void initialize();

// An open netCDF file, closed when it goes. A failure to open throws
// miscli::Error with " Cannot read <name>: <library's reason>".
class File {
public:
    static File open(const std::string& path);
    // Reads from bytes in memory (not copied: they must outlive the File);
    // name is what messages call it.
    static File open_memory(std::string_view name, std::span<const unsigned char> bytes);

    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    int id() const { return ncid_; }
    const std::string& name() const { return name_; }

    // Throws miscli::Error " Cannot read <name>: <reason>" when status is
    // not NC_NOERR; `what` (when given) says what was being read.
    void check(int status, std::string_view what = {}) const;

    // Variable id by name, or -1.
    int var(const char* name) const;
    // Dimension lengths of a variable (empty for a scalar).
    std::vector<std::size_t> shape(int varid) const;
    // Attributes of a variable (NC_GLOBAL for the file's): nullopt when
    // absent or not of the asked kind (text, or any number type).
    std::optional<std::string> text_att(int varid, const char* att) const;
    std::optional<std::vector<double>> num_att(int varid, const char* att) const;
    std::optional<double> num_att1(int varid, const char* att) const;

private:
    File(int ncid, std::string name) : ncid_(ncid), name_(std::move(name)) {}
    int ncid_ = -1;
    std::string name_;
};

}  // namespace track::nc
