/*
 * Answers questions about a netCDF file by one of two routes: the program's own reader for plain
 * classic files, held in own_, or the netCDF library through the id that id() opens. Most queries
 * ask own_ first and go to the library when it has no answer, so a file can start with the program
 * and gain a library id later. Both routes must therefore agree on variable ids, dimension ids and
 * type codes. Files opened from a path or from memory share this scheme, and the library id is
 * closed with the object that holds it.
 */
#include "track/io/netcdf/nc_file.h"

#include <sys/stat.h>

#include <utility>

#include "miscli/error.h"
#include "miscli/shared_lib.h"
#include "track/io/netcdf/nc_classic.h"
#include "track/io/netcdf/nc_header.h"
#include "track/io/netcdf/nc_lib.h"

namespace track::nc {

// Type codes and kGlobal pass between the program's reader and the library without conversion:
// text_att, for one, compares a type from own_ with NC_CHAR. A difference would misread data
// silently, so it stops the build here.
static_assert(kGlobal == NC_GLOBAL);
static_assert(kByte == NC_BYTE && kChar == NC_CHAR && kShort == NC_SHORT && kInt == NC_INT && kFloat == NC_FLOAT &&
              kDouble == NC_DOUBLE && kUByte == NC_UBYTE && kUShort == NC_USHORT && kUInt == NC_UINT &&
              kInt64 == NC_INT64 && kUInt64 == NC_UINT64);

// The list macro applies TRACK_NC_BIND to each function it names, and #f turns the member's name
// into the symbol looked up, so a member must be spelled exactly as the library's function.
void Lib::bind(miscli::SharedLib& so) {
#define TRACK_NC_BIND(f) so.bind(f, #f);
    TRACK_NC_FUNCTIONS(TRACK_NC_BIND)
#undef TRACK_NC_BIND
}

// Loaded and bound once for the whole process, at the first call.
const Lib& lib() { return miscli::loaded<Lib>(TRACK_NETCDF_SONAME); }

void initialize() { lib().nc_initialize(); }

// NC_CHAR lies inside the range from NC_BYTE to NC_UINT64 and has to be taken out; NC_STRING and
// user-defined types lie above it.
bool VarInfo::numeric() const { return type >= NC_BYTE && type <= NC_UINT64 && type != NC_CHAR; }
bool VarInfo::chars() const { return type == NC_CHAR; }
bool VarInfo::strings() const { return type == NC_STRING; }

bool has_signature(std::span<const unsigned char> head) { return signature_of(head) != Signature::none; }

bool is_netcdf_file(const std::string& path) { return OpenedFile::open(path).netcdf(); }

bool is_classic_file(const std::string& path) { return OpenedFile::open(path).classic(); }

namespace {

[[noreturn]] void fail(std::string_view name, int status, std::string_view what) {
    throw miscli::Error(miscli::Failure::unreadable, std::string(name), lib().nc_strerror(status), std::string(what));
}

}  // namespace

File::File(std::string name) : name_(std::move(name)) {}

File File::open(const std::string& path, Reader reader) { return open(OpenedFile::open(path), reader); }

// Takes the opened file by value because its bytes move into the ClassicFile when that accepts
// them. When own_ stays empty, for a file that is not plain or a caller that asked for the
// library, id() is called at once, so that a refusal comes from open and not from some later
// query. When own_ is set, the library is not opened here.
File File::open(OpenedFile file, Reader reader) {
    File f(file.path);
    f.path_ = file.path;
    // A file the program could not open, or not a regular one, is the
    // library's to open or to refuse with its reason.
    if (file.bytes && file.classic()) {
        auto header = checked_classic_header(f.name_, *file.bytes);
        if (header && reader == Reader::program) f.own_ = ClassicFile::open(std::move(*header), std::move(file.bytes));
    }
    if (!f.own_) {
        file.bytes.reset();  // the library reads through its own
        f.id();
    }
    return f;
}

// Goes straight to the library without looking at the header, so own_ stays empty and every query
// takes the library's route.
File File::open_not_classic(const std::string& path) {
    File f(path);
    f.path_ = path;
    f.id();
    return f;
}

File File::open_memory(std::string_view name, std::span<const unsigned char> bytes, Reader reader) {
    auto src = std::make_unique<MemorySource>(bytes);
    auto header = checked_classic_header(name, *src);
    File f{std::string(name)};
    f.bytes_ = bytes;
    // id() chooses between the bytes and the path by this flag, so it and bytes_ must be set
    // before the call below.
    f.memory_ = true;
    if (header && reader == Reader::program) f.own_ = ClassicFile::open(std::move(*header), std::move(src));
    // The library opens bytes in memory at once, even a file the program
    // reads: its opening from memory refuses some files that it opens from
    // disk. Only the tests and the fuzz targets read from memory.
    f.id();
    return f;
}

// Opens the library's view on first need and keeps it in ncid_, where -1 means not open. A failed
// open throws before ncid_ is set, so a later call tries again.
int File::id() const {
    if (ncid_ >= 0) return ncid_;
    int id = -1;
    int st = NC_NOERR;
    if (memory_) {
        // The library takes a non-const pointer but does not write through
        // it when the file is opened read-only.
        void* mem = const_cast<unsigned char*>(bytes_.data());
        st = lib().nc_open_mem(name_.c_str(), NC_NOWRITE, bytes_.size(), mem, &id);
    } else {
        // The library opens the file by its name and reads it by position:
        // its open of a named pipe would wait for a writer for ever, and
        // what the writer sends could not be read then. Refused at once.
        struct stat st_path {};
        // A path that stat cannot examine is passed on, and nc_open then gives the reason for the
        // failure.
        if (::stat(path_.c_str(), &st_path) == 0 && S_ISFIFO(st_path.st_mode))
            throw miscli::Error(miscli::Failure::unreadable, name_, "the netCDF library cannot read a pipe");
        st = lib().nc_open(path_.c_str(), NC_NOWRITE, &id);
    }
    if (st != NC_NOERR) fail(name_, st, {});
    ncid_ = id;
    return ncid_;
}

// The moved-from object is left with -1, so its destructor does not close the id that now belongs
// to this one.
File::File(File&& other) noexcept
    : ncid_(std::exchange(other.ncid_, -1)),
      name_(std::move(other.name_)),
      path_(std::move(other.path_)),
      bytes_(other.bytes_),
      memory_(other.memory_),
      own_(std::move(other.own_)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // The id held so far is closed before it is overwritten, or it would stay open in the
        // library. The self-assignment test matters here: without it the object would close its
        // own id.
        if (ncid_ >= 0) lib().nc_close(ncid_);
        ncid_ = std::exchange(other.ncid_, -1);
        name_ = std::move(other.name_);
        path_ = std::move(other.path_);
        bytes_ = other.bytes_;
        memory_ = other.memory_;
        own_ = std::move(other.own_);
    }
    return *this;
}

// lib() is reached only when an id is open, so destroying a file that the program alone read does
// not load the library.
File::~File() {
    if (ncid_ >= 0) lib().nc_close(ncid_);
}

// Turns false once any query has had to open the library, even though own_ still answers the
// others. It is false from the start for files opened by open_memory, which calls id() itself.
bool File::read_by_program() const { return own_ && ncid_ < 0; }

void File::check(int status, std::string_view what) const {
    if (status != NC_NOERR) fail(name_, status, what);
}

// A -1 from own_ is a final answer, that there is no such variable; only nullopt passes the name
// to the library. There, any failed lookup also gives -1, though a failure to open the file
// throws.
int File::var(const char* name) const {
    if (own_)
        if (const auto v = own_->var(name)) return *v;
    int id = -1;
    return lib().nc_inq_varid(this->id(), name, &id) == NC_NOERR ? id : -1;
}

int File::var_count() const {
    if (own_) return own_->var_count();
    int n = 0;
    check(lib().nc_inq_nvars(id(), &n), "its variables");
    return n;
}

// The program's ids are positions in the header's lists, the same numbering the library uses for
// classic files, so an id got by one route can be used on the other. An id unknown to own_ goes to
// the library, whose error check then throws.
VarInfo File::var_info(int varid) const {
    if (own_)
        if (const VarInfo* v = own_->var_info(varid)) return *v;
    char name[NC_MAX_NAME + 1] = {};
    int ndims = 0;
    VarInfo v;
    check(lib().nc_inq_var(id(), varid, name, &v.type, &ndims, nullptr, nullptr));
    v.name = name;
    v.dims.resize(static_cast<std::size_t>(ndims));
    // A scalar variable has no dimensions and keeps an empty list.
    if (ndims > 0) check(lib().nc_inq_vardimid(id(), varid, v.dims.data()), v.name);
    return v;
}

std::string File::dim_name(int dimid) const {
    if (own_)
        if (const std::string* n = own_->dim_name(dimid)) return *n;
    char name[NC_MAX_NAME + 1] = {};
    check(lib().nc_inq_dimname(id(), dimid, name));
    return name;
}

std::size_t File::value_size(int varid) const {
    if (own_)
        if (const auto n = own_->value_size(varid)) return *n;
    nc_type type = NC_NAT;
    std::size_t size = 0;
    check(lib().nc_inq_vartype(id(), varid, &type));
    check(lib().nc_inq_type(id(), type, nullptr, &size));
    return size;
}

std::vector<std::size_t> File::shape(int varid) const {
    if (own_)
        if (auto s = own_->shape(varid)) return std::move(*s);
    int ndims = 0;
    check(lib().nc_inq_varndims(id(), varid, &ndims));
    std::vector<int> dims(static_cast<std::size_t>(ndims));
    if (ndims > 0) check(lib().nc_inq_vardimid(id(), varid, dims.data()));
    std::vector<std::size_t> out;
    for (int d : dims) {
        std::size_t len = 0;
        check(lib().nc_inq_dimlen(id(), d, &len));
        out.push_back(len);
    }
    return out;
}

// The answer from own_ has three states: nullopt sends the question to the library, a null pointer
// means there is no such attribute, and otherwise it points to the attribute. A missing attribute,
// one that is not NC_CHAR and a failed read all give nullopt here. Closing NULs are dropped on
// both routes, so "true" stored with length 5 compares equal to "true".
std::optional<std::string> File::text_att(int varid, const char* att) const {
    if (own_)
        if (const auto a = own_->att(varid, att)) {
            if (!*a || (*a)->type != NC_CHAR) return std::nullopt;
            std::string s((*a)->bytes.begin(), (*a)->bytes.end());
            while (!s.empty() && s.back() == '\0') s.pop_back();
            return s;
        }
    nc_type type = NC_NAT;
    std::size_t len = 0;
    if (lib().nc_inq_att(id(), varid, att, &type, &len) != NC_NOERR || type != NC_CHAR) return std::nullopt;
    std::string s(len, '\0');
    if (len > 0 && lib().nc_get_att_text(id(), varid, att, s.data()) != NC_NOERR) return std::nullopt;
    // Writers often count a closing NUL in the length.
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

// A vector returned from here is never empty, since a length of 0 gives nullopt on both routes;
// num_att1 takes front() on the strength of that.
std::optional<std::vector<double>> File::num_att(int varid, const char* att) const {
    if (own_)
        if (const auto a = own_->att(varid, att)) {
            if (!*a || (*a)->type == NC_CHAR || (*a)->len == 0) return std::nullopt;
            return ClassicFile::numbers(**a);
        }
    nc_type type = NC_NAT;
    std::size_t len = 0;
    if (lib().nc_inq_att(id(), varid, att, &type, &len) != NC_NOERR) return std::nullopt;
    if (type == NC_CHAR || type == NC_STRING || type > NC_UINT64 || len == 0) return std::nullopt;
    std::vector<double> v(len);
    if (lib().nc_get_att_double(id(), varid, att, v.data()) != NC_NOERR) return std::nullopt;
    return v;
}

// Of an attribute with several values only the first is used.
std::optional<double> File::num_att1(int varid, const char* att) const {
    auto v = num_att(varid, att);
    if (!v) return std::nullopt;
    return v->front();
}

std::optional<int> File::att_type(int varid, const char* att) const {
    if (own_)
        if (const auto a = own_->att(varid, att)) {
            if (!*a) return std::nullopt;
            return (*a)->type;
        }
    nc_type type = NC_NAT;
    if (lib().nc_inq_atttype(id(), varid, att, &type) != NC_NOERR) return std::nullopt;
    return type;
}

bool File::fills(int varid) const {
    // A plain classic file keeps no fill setting: the library reads every
    // one of its variables in its default, filling mode.
    if (own_ && own_->var_info(varid)) return true;
    int no_fill = 0;
    // A failed inquiry counts as not filling, so read_no_data then adds no default fill.
    return lib().nc_inq_var_fill(id(), varid, &no_fill, nullptr) == NC_NOERR && !no_fill;
}

// When own_ returns false, possibly after writing part of the block, the library reads the whole
// block again from the start and reports what is wrong with it. The library gets bare pointers, so
// start and count need one entry per dimension and out needs room for the product of the counts.
void File::read(int varid, std::span<const std::size_t> start, std::span<const std::size_t> count, double* out,
                std::string_view what) const {
    if (own_ && own_->read(varid, start, count, out)) return;
    check(lib().nc_get_vara_double(id(), varid, start.data(), count.data(), out), what);
}

// out must hold the product of the shape, 12 values for 3 by 4. The library gets only the pointer,
// not the length.
void File::read_all(int varid, std::span<double> out, std::string_view what) const {
    if (own_ && own_->read_all(varid, out)) return;
    check(lib().nc_get_var_double(id(), varid, out.data()), what);
}

std::string File::text_at(int varid, std::span<const std::size_t> start, std::string_view what) const {
    if (own_)
        if (const auto c = own_->char_at(varid, start)) return std::string(1, *c);
    // A count of 1 in each dimension selects a single element.
    const std::vector<std::size_t> one(start.size(), 1);
    if (var_info(varid).strings()) {
        char* s = nullptr;
        check(lib().nc_get_vara_string(id(), varid, start.data(), one.data(), &s), what);
        std::string out = s ? s : "";
        // The library allocated the string, so it is copied first and then given back to the
        // library to free.
        lib().nc_free_string(1, &s);
        return out;
    }
    char c = '\0';
    check(lib().nc_get_vara_text(id(), varid, start.data(), one.data(), &c), what);
    // Built with a length of 1, so a stored NUL gives a string of one character, not an empty one.
    return std::string(1, c);
}

// Lengths come back only for chunked storage, one per dimension in the variable's order; other
// storage and failed inquiries give nullopt.
std::optional<std::vector<std::size_t>> File::chunks(int varid) const {
    // A classic file stores every variable whole.
    if (own_ && own_->var_info(varid)) return std::nullopt;
    int ndims = 0;
    if (lib().nc_inq_varndims(id(), varid, &ndims) != NC_NOERR) return std::nullopt;
    int storage = 0;
    std::vector<std::size_t> lengths(static_cast<std::size_t>(ndims));
    if (lib().nc_inq_var_chunking(id(), varid, &storage, lengths.data()) != NC_NOERR || storage != NC_CHUNKED)
        return std::nullopt;
    return lengths;
}

void File::set_chunk_cache(int varid, std::size_t bytes, std::size_t slots, float preemption) const {
    if (own_ && own_->var_info(varid)) return;  // no chunks to cache
    // The status is not checked: the cache affects how fast chunks are read, not the values.
    lib().nc_set_var_chunk_cache(id(), varid, bytes, slots, preemption);
}

}  // namespace track::nc
