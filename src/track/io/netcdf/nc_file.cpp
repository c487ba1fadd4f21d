#include "track/io/netcdf/nc_file.h"

#include <netcdf.h>
#include <netcdf_mem.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "miscli/error.h"
#include "track/io/netcdf/nc_header.h"

namespace track::nc {

static_assert(kGlobal == NC_GLOBAL);

void initialize() { nc_initialize(); }

bool VarInfo::numeric() const { return type >= NC_BYTE && type <= NC_UINT64 && type != NC_CHAR; }
bool VarInfo::chars() const { return type == NC_CHAR; }
bool VarInfo::strings() const { return type == NC_STRING; }

namespace {

bool classic_signature(std::span<const unsigned char> head) {
    return head.size() >= 4 && head[0] == 'C' && head[1] == 'D' && head[2] == 'F' &&
           (head[3] == 1 || head[3] == 2 || head[3] == 5);
}

// The first bytes (up to 8) of a regular file; none for anything else.
std::size_t file_head(const std::string& path, std::array<unsigned char, 8>& head) {
    // Only a regular file can be one. Opening a pipe to look would take its
    // first bytes from the text reader (or wait for a writer).
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    const std::size_t n = std::fread(head.data(), 1, head.size(), f);
    std::fclose(f);
    return n;
}

}  // namespace

bool has_signature(std::span<const unsigned char> head) {
    if (classic_signature(head)) return true;
    static constexpr std::array<unsigned char, 8> hdf5{0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n'};
    return head.size() >= hdf5.size() && std::equal(hdf5.begin(), hdf5.end(), head.begin());
}

bool is_netcdf_file(const std::string& path) {
    std::array<unsigned char, 8> head{};
    const std::size_t n = file_head(path, head);
    return has_signature(std::span(head.data(), n));
}

bool is_classic_file(const std::string& path) {
    std::array<unsigned char, 8> head{};
    const std::size_t n = file_head(path, head);
    return classic_signature(std::span(head.data(), n));
}

namespace {

[[noreturn]] void fail(std::string_view name, int status, std::string_view what) {
    throw miscli::Error(miscli::Failure::unreadable, std::string(name), nc_strerror(status), std::string(what));
}

}  // namespace

File File::open(const std::string& path) {
    // A classic header is walked first: the library would size its tables
    // by whatever counts a damaged one declares.
    check_classic_header(path);
    int id = -1;
    const int st = nc_open(path.c_str(), NC_NOWRITE, &id);
    if (st != NC_NOERR) fail(path, st, {});
    return File(id, path);
}

File File::open_memory(std::string_view name, std::span<const unsigned char> bytes) {
    check_classic_header(name, bytes);
    int id = -1;
    // The library takes a non-const pointer but does not write through it
    // when the file is opened read-only.
    void* mem = const_cast<unsigned char*>(bytes.data());
    const std::string n(name);
    const int st = nc_open_mem(n.c_str(), NC_NOWRITE, bytes.size(), mem, &id);
    if (st != NC_NOERR) fail(name, st, {});
    return File(id, n);
}

File::File(File&& other) noexcept
    : ncid_(std::exchange(other.ncid_, -1)), name_(std::move(other.name_)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (ncid_ >= 0) nc_close(ncid_);
        ncid_ = std::exchange(other.ncid_, -1);
        name_ = std::move(other.name_);
    }
    return *this;
}

File::~File() {
    if (ncid_ >= 0) nc_close(ncid_);
}

void File::check(int status, std::string_view what) const {
    if (status != NC_NOERR) fail(name_, status, what);
}

int File::var(const char* name) const {
    int id = -1;
    return nc_inq_varid(ncid_, name, &id) == NC_NOERR ? id : -1;
}

int File::var_count() const {
    int n = 0;
    check(nc_inq_nvars(ncid_, &n), "its variables");
    return n;
}

VarInfo File::var_info(int varid) const {
    char name[NC_MAX_NAME + 1] = {};
    int ndims = 0;
    VarInfo v;
    check(nc_inq_var(ncid_, varid, name, &v.type, &ndims, nullptr, nullptr));
    v.name = name;
    v.dims.resize(static_cast<std::size_t>(ndims));
    if (ndims > 0) check(nc_inq_vardimid(ncid_, varid, v.dims.data()), v.name);
    return v;
}

std::string File::dim_name(int dimid) const {
    char name[NC_MAX_NAME + 1] = {};
    check(nc_inq_dimname(ncid_, dimid, name));
    return name;
}

std::size_t File::value_size(int varid) const {
    nc_type type = NC_NAT;
    std::size_t size = 0;
    check(nc_inq_vartype(ncid_, varid, &type));
    check(nc_inq_type(ncid_, type, nullptr, &size));
    return size;
}

std::vector<std::size_t> File::shape(int varid) const {
    int ndims = 0;
    check(nc_inq_varndims(ncid_, varid, &ndims));
    std::vector<int> dims(static_cast<std::size_t>(ndims));
    if (ndims > 0) check(nc_inq_vardimid(ncid_, varid, dims.data()));
    std::vector<std::size_t> out;
    for (int d : dims) {
        std::size_t len = 0;
        check(nc_inq_dimlen(ncid_, d, &len));
        out.push_back(len);
    }
    return out;
}

std::optional<std::string> File::text_att(int varid, const char* att) const {
    nc_type type = NC_NAT;
    std::size_t len = 0;
    if (nc_inq_att(ncid_, varid, att, &type, &len) != NC_NOERR || type != NC_CHAR) return std::nullopt;
    std::string s(len, '\0');
    if (len > 0 && nc_get_att_text(ncid_, varid, att, s.data()) != NC_NOERR) return std::nullopt;
    // Writers often count a closing NUL in the length.
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

std::optional<std::vector<double>> File::num_att(int varid, const char* att) const {
    nc_type type = NC_NAT;
    std::size_t len = 0;
    if (nc_inq_att(ncid_, varid, att, &type, &len) != NC_NOERR) return std::nullopt;
    if (type == NC_CHAR || type == NC_STRING || type > NC_UINT64 || len == 0) return std::nullopt;
    std::vector<double> v(len);
    if (nc_get_att_double(ncid_, varid, att, v.data()) != NC_NOERR) return std::nullopt;
    return v;
}

std::optional<double> File::num_att1(int varid, const char* att) const {
    auto v = num_att(varid, att);
    if (!v) return std::nullopt;
    return v->front();
}

std::optional<int> File::att_type(int varid, const char* att) const {
    nc_type type = NC_NAT;
    if (nc_inq_atttype(ncid_, varid, att, &type) != NC_NOERR) return std::nullopt;
    return type;
}

bool File::fills(int varid) const {
    int no_fill = 0;
    return nc_inq_var_fill(ncid_, varid, &no_fill, nullptr) == NC_NOERR && !no_fill;
}

void File::read(int varid, std::span<const std::size_t> start, std::span<const std::size_t> count, double* out,
                std::string_view what) const {
    check(nc_get_vara_double(ncid_, varid, start.data(), count.data(), out), what);
}

void File::read_all(int varid, std::span<double> out, std::string_view what) const {
    check(nc_get_var_double(ncid_, varid, out.data()), what);
}

std::string File::text_at(int varid, std::span<const std::size_t> start, std::string_view what) const {
    const std::vector<std::size_t> one(start.size(), 1);
    if (var_info(varid).strings()) {
        char* s = nullptr;
        check(nc_get_vara_string(ncid_, varid, start.data(), one.data(), &s), what);
        std::string out = s ? s : "";
        nc_free_string(1, &s);
        return out;
    }
    char c = '\0';
    check(nc_get_vara_text(ncid_, varid, start.data(), one.data(), &c), what);
    return std::string(1, c);
}

std::optional<std::vector<std::size_t>> File::chunks(int varid) const {
    int ndims = 0;
    if (nc_inq_varndims(ncid_, varid, &ndims) != NC_NOERR) return std::nullopt;
    int storage = 0;
    std::vector<std::size_t> lengths(static_cast<std::size_t>(ndims));
    if (nc_inq_var_chunking(ncid_, varid, &storage, lengths.data()) != NC_NOERR || storage != NC_CHUNKED)
        return std::nullopt;
    return lengths;
}

void File::set_chunk_cache(int varid, std::size_t bytes, std::size_t slots, float preemption) const {
    nc_set_var_chunk_cache(ncid_, varid, bytes, slots, preemption);
}

}  // namespace track::nc
