// What the netCDF readers share: telling a netCDF file from a text file by
// its first bytes, an open file that closes itself, and every question and
// read the readers put to the netCDF library (variables, dimensions,
// attributes, values, chunk cache), so that no reader calls the library
// itself: a refused call throws miscli::Error through File::check.
#pragma once

#include <cstddef>
#include <memory>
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

// What reads the files, as a failure of a reader process that stopped on
// one names it.
inline constexpr const char* kReadBy = "the netCDF library";

// Starts the netCDF library (settings read, HDF5 set up); a process that
// reads many files starts it once, later calls do nothing.
void initialize();

// The file's own attributes, in the places that take a variable id.
inline constexpr int kGlobal = -1;

// What the library says of a variable: its name, its type (the library's
// code) and its dimension ids, slowest varying first.
struct VarInfo {
    std::string name;
    int type = 0;
    std::vector<int> dims;

    bool numeric() const;  // a number of any width (not text, strings or a user type)
    bool chars() const;    // single characters (NC_CHAR)
    bool strings() const;  // variable-length strings (NC_STRING)
};

class ClassicFile;

// An open netCDF file, closed when it goes. A failure to open throws
// miscli::Error with " Cannot read <name>: <library's reason>".
//
// A plain classic file is read by the program itself (see nc_classic.h),
// the library opened on it only for what the program leaves to it; any
// other file is opened by the library at once. Either way every answer and
// every failure is the library's.
class File {
public:
    // Who reads a classic file: the program where it can, or the library
    // alone (the tests compare the two).
    enum class Reader { program, library };

    static File open(const std::string& path, Reader reader = Reader::program);
    // Reads from bytes in memory (not copied: they must outlive the File);
    // name is what messages call it.
    static File open_memory(std::string_view name, std::span<const unsigned char> bytes,
                            Reader reader = Reader::program);

    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    const std::string& name() const { return name_; }
    // True while the library has not been needed on this file.
    bool read_by_program() const;

    // Throws miscli::Error " Cannot read <name>: <reason>" when status is
    // not NC_NOERR; `what` (when given) says what was being read.
    void check(int status, std::string_view what = {}) const;

    // Variable id by name, or -1.
    int var(const char* name) const;
    // Number of variables; their ids are 0 to count - 1.
    int var_count() const;
    VarInfo var_info(int varid) const;
    std::string dim_name(int dimid) const;
    // Dimension lengths of a variable (empty for a scalar).
    std::vector<std::size_t> shape(int varid) const;
    // Bytes of one stored value of the variable.
    std::size_t value_size(int varid) const;

    // Attributes of a variable (kGlobal for the file's): nullopt when
    // absent or not of the asked kind (text, or any number type).
    std::optional<std::string> text_att(int varid, const char* att) const;
    std::optional<std::vector<double>> num_att(int varid, const char* att) const;
    std::optional<double> num_att1(int varid, const char* att) const;
    // The library's type code of an attribute; nullopt when absent.
    std::optional<int> att_type(int varid, const char* att) const;
    // True when values never written read as the type's default fill
    // (the variable's fill mode is on); false when the library cannot say.
    bool fills(int varid) const;

    // The stored values of a block (start and count per dimension) as
    // doubles, in the variable's order; no decoding. `what` names the
    // variable in a failure.
    void read(int varid, std::span<const std::size_t> start, std::span<const std::size_t> count, double* out,
              std::string_view what) const;
    // All values of a variable (out sized to hold them).
    void read_all(int varid, std::span<double> out, std::string_view what) const;
    // The text at one position of a character variable (one character) or
    // of a string variable (its string).
    std::string text_at(int varid, std::span<const std::size_t> start, std::string_view what) const;

    // Chunk lengths of a chunked (netCDF-4) variable; nullopt for one stored
    // whole, and when the library cannot say.
    std::optional<std::vector<std::size_t>> chunks(int varid) const;
    // Sizes the library's cache of inflated chunks for the variable: a
    // hint, so a refusal is ignored.
    void set_chunk_cache(int varid, std::size_t bytes, std::size_t slots, float preemption) const;

private:
    explicit File(std::string name);
    // The library's id of the file, opened by the library at the first
    // question the program leaves to it.
    int id() const;

    mutable int ncid_ = -1;
    std::string name_;
    std::string path_;                       // a file's path
    std::span<const unsigned char> bytes_;  // or its bytes in memory
    bool memory_ = false;
    std::unique_ptr<ClassicFile> own_;       // the program's own reading
};

}  // namespace track::nc
