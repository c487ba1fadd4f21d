// Shared libraries opened when they are first needed. The window's library
// and the netCDF library bring dozens of others with them; loading them
// all at start-up was most of a short run's time, and a run that draws
// into a file or reads no netCDF-4 file needs none of them.
#pragma once

#include <string>

namespace miscli {

class SharedLib {
public:
    // soname: the name the system's loader looks for ("libnetcdf.so.19").
    explicit SharedLib(std::string soname) : soname_(std::move(soname)) {}
    SharedLib(const SharedLib&) = delete;
    SharedLib& operator=(const SharedLib&) = delete;

    // The address of `symbol`, the library loaded at the first call. A
    // library or symbol that is not there throws Error (Failure::system,
    // context "load") naming the library, with the loader's reason.
    void* symbol(const char* symbol);

    // Binds fn to `symbol` (its type taken from the declaration fn has).
    template <class F>
    void bind(F*& fn, const char* symbol) {
        fn = reinterpret_cast<F*>(this->symbol(symbol));
    }

    const std::string& soname() const { return soname_; }

private:
    std::string soname_;
    void* handle_ = nullptr;
};

// The table of a library's functions (a struct of function pointers with a
// member `void bind(SharedLib&)` that binds each of them), the library
// loaded and the table bound at the first call. Process-wide on purpose:
// the loader keeps one copy of a library per process, and every caller,
// on any thread, gets the same table (bound once, by the first).
template <class Table>
const Table& loaded(const char* soname) {
    static const Table table = [soname] {
        static SharedLib so(soname);
        Table t;
        t.bind(so);
        return t;
    }();
    return table;
}

}  // namespace miscli
